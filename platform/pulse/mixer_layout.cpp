/*
 * Turns a snapshot of the server's objects into a flat, fixed list of mixer lines and answers
 * lookups by number against it. FromModel and ForAbsentServer fill two parallel records: the lines
 * themselves, and the position of each destination among them. Destination, Source, LineById and
 * Control only translate numbers into positions. Object then resolves a position against whatever
 * model the caller passes, and Reattach rebinds lines in place without adding, removing or
 * reordering any.
 */
#include "platform/pulse/mixer_layout.h"

namespace quenbrel::platform::pulse {
namespace {

// The destinations in mixer order.
std::vector<const ServerObject*> DestinationObjects(const ServerModel& model) {
  // These pointers refer into the model's own containers, so they hold only while the model is
  // left unchanged.
  std::vector<const ServerObject*> destinations;
  const ServerObject* defaultSink = nullptr;
  for (const auto& [index, sink] : model.sinks) {
    if (sink.name == model.defaultSinkName) defaultSink = &sink;
  }
  if (defaultSink != nullptr) destinations.push_back(defaultSink);
  for (const auto& [index, sink] : model.sinks) {
    if (&sink != defaultSink) destinations.push_back(&sink);
  }
  for (const auto& [index, source] : model.sources) {
    if (!source.monitor) destinations.push_back(&source);
  }
  return destinations;
}

// The source number, the connection count and followsDefault keep their defaults here; FromModel
// sets them, as they depend on the line's place in the layout.
LayoutLine LineFor(const ServerObject& object, DWORD destination) {
  LayoutLine line;
  line.destination = destination;
  line.kind = object.kind;
  line.index = object.index;
  line.name = object.name;
  line.label = object.label;
  line.channels = static_cast<DWORD>(object.sides.size());
  line.hasVolume = object.hasVolume;
  switch (object.kind) {
    case ObjectKind::kSink:
      line.componentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
      break;
    case ObjectKind::kSource:
      line.componentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
      break;
    case ObjectKind::kSinkInput:
      line.componentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
      break;
  }
  return line;
}

}  // namespace

DWORD MixerLayout::DestinationCount(const ServerModel& model) {
  const std::size_t count = DestinationObjects(model).size();
  return static_cast<DWORD>(count < kMaxLayoutLines ? count : kMaxLayoutLines);
}

MixerLayout MixerLayout::FromModel(const ServerModel& model) {
  MixerLayout layout;
  for (const ServerObject* object : DestinationObjects(model)) {
    if (layout.lines_.size() >= kMaxLayoutLines) break;
    const auto destination = static_cast<DWORD>(layout.destinationLines_.size());
    layout.destinationLines_.push_back(layout.lines_.size());
    layout.lines_.push_back(LineFor(*object, destination));
    layout.lines_.back().followsDefault = destination == 0 && object == model.DefaultSink();
    if (object->kind != ObjectKind::kSink) continue;
    // A position rather than a reference, because the push_back below may move the lines.
    const std::size_t destinationLine = layout.lines_.size() - 1;
    for (const auto& [index, stream] : model.sinkInputs) {
      if (stream.sink != object->index) continue;
      if (layout.lines_.size() >= kMaxLayoutLines) break;
      LayoutLine line = LineFor(stream, destination);
      // The old count becomes this stream's number, so sources run from 0 and the count ends as
      // their total.
      line.source = layout.lines_[destinationLine].connections++;
      layout.lines_.push_back(std::move(line));
    }
  }
  return layout;
}

MixerLayout MixerLayout::ForAbsentServer() {
  MixerLayout layout;
  LayoutLine line;
  line.kind = ObjectKind::kSink;
  line.attached = false;
  line.followsDefault = true;
  line.componentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
  line.label = "Default output";
  line.channels = 2;
  layout.destinationLines_.push_back(0);
  layout.lines_.push_back(std::move(line));
  return layout;
}

std::optional<std::size_t> MixerLayout::Destination(DWORD destination) const {
  if (destination >= destinationLines_.size()) return std::nullopt;
  return destinationLines_[destination];
}

std::optional<std::size_t> MixerLayout::Source(DWORD destination, DWORD source) const {
  const std::optional<std::size_t> line = Destination(destination);
  if (!line || source >= lines_[*line].connections) return std::nullopt;
  return *line + 1 + source;  // a destination's connections follow it directly
}

std::optional<std::size_t> MixerLayout::LineById(DWORD lineId) const {
  if (lineId >= lines_.size()) return std::nullopt;
  return lineId;
}

// The caller must pass a position below Lines().size(). followsDefault is tested first, so such a
// line resolves whatever its attached flag says.
const ServerObject* MixerLayout::Object(std::size_t line, const ServerModel& model) const {
  const LayoutLine& known = lines_[line];
  if (known.followsDefault) return model.DefaultSink();
  return known.attached ? model.Find(known.kind, known.index) : nullptr;
}

void MixerLayout::Reattach(const ServerModel& model) {
  for (LayoutLine& line : lines_) {
    const ServerObject* found =
        line.kind == ObjectKind::kSinkInput ? nullptr : model.FindByName(line.kind, line.name);
    // An unmatched line keeps its old index, which may now belong to another object; the cleared
    // flag stops Object from looking it up.
    line.attached = found != nullptr;
    if (found != nullptr) line.index = found->index;
  }
}

std::optional<ControlRef> MixerLayout::Control(DWORD controlId) const {
  // Zero must go first: the unsigned subtraction below would wrap.
  if (controlId == 0) return std::nullopt;
  const std::size_t line = (controlId - 1) / 2;
  if (line >= lines_.size()) return std::nullopt;
  const ControlKind kind = (controlId - 1) % 2 == 0 ? ControlKind::kVolume : ControlKind::kMute;
  if (kind == ControlKind::kVolume && !lines_[line].hasVolume) return std::nullopt;
  return ControlRef{line, kind};
}

}  // namespace quenbrel::platform::pulse
