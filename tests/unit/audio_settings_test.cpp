// The wave sides' settings: the setters' rebuild rules, the format record and buffer sizes, the
// allocation failures and the state each leaves, and the loading of am1's stored properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio_fixture.h"
#include "framework/exception.h"
#include "framework/form_resource.h"
#include "framework/stored_properties.h"
#include "resources/form_tform1.h"

namespace quenbrel::testing {
namespace {

struct SettingsTest : AudioTest {
  TAudio* audio = nullptr;

  void SetUp() override {
    // Has to come before the component is created: with wave devices present both sides get their
    // buffers at creation, while without any WaveFormat stays null.
    devices.SetWaveDevices(1, 1);
    audio = &CreateAudio();
  }

  // The sides whose buffers `change` rebuilt, in the order it freed them.
  std::vector<std::string> RebuiltBy(const std::function<void()>& change) {
    // Each side's WaveFormat block stands for the side. A rebuild frees it along with the buffers,
    // so finding the old address among the released blocks shows which side was rebuilt, and the
    // order of release gives the order of the sides. The addresses must be noted before the change
    // replaces them.
    void* player = audio->Player().WaveFormat.get();
    void* recorder = audio->Recorder().WaveFormat.get();
    // Drops what earlier changes released, so only this change counts.
    memory.released.clear();
    change();
    std::vector<std::string> sides;
    for (void* block : memory.released) {
      if (block == player) sides.push_back("player");
      if (block == recorder) sides.push_back("recorder");
    }
    return sides;
  }
};

using Sides = std::vector<std::string>;

// A setter with its check, written against the common base so that the same entry works on the
// player and on the recorder.
struct FormatSetter {
  const char* name;
  std::function<void(TAudioSettings&)> set;  // to a value both sides do not have yet
  std::function<bool(const TAudioSettings&)> changed;
};

// Each value differs from what a new component has: mono, 8 bits, 11025.
const FormatSetter kFormatSetters[] = {
    {"Channels", [](TAudioSettings& s) { s.SetChannels(TChannels::Stereo); },
     [](const TAudioSettings& s) { return s.Channels() == TChannels::Stereo; }},
    {"BitsPerSample", [](TAudioSettings& s) { s.SetBitsPerSample(TBPS::_16); },
     [](const TAudioSettings& s) { return s.BitsPerSample() == TBPS::_16; }},
    {"SampleRate", [](TAudioSettings& s) { s.SetSampleRate(44100); },
     [](const TAudioSettings& s) { return s.SampleRate() == 44100; }},
};

// Runs each setter in four settings: shared or separate controls, called on the player or on the
// recorder. With shared controls the player is rebuilt first even when the call was made on the
// recorder.
TEST_F(SettingsTest, FormatSettersReachThePlayerThenTheRecorderUnlessControlsAreSeparate) {
  for (const FormatSetter& setter : kFormatSetters) {
    for (bool separate : {false, true}) {
      for (bool onPlayer : {true, false}) {
        SCOPED_TRACE(std::string(setter.name) + (separate ? " separate" : " shared") +
                     (onPlayer ? " on the player" : " on the recorder"));
        // A fresh component for each combination, so the values are still at their defaults. It
        // belongs to this local owner and goes with it at the end of the round.
        TComponent owner;
        // Redirects the fixture's pointer, because RebuiltBy reads the sides through it.
        audio = &CreateComponent<TAudio>(owner, &memory);
        audio->SeparateCtrls = separate;
        TAudioSettings& side = onPlayer ? static_cast<TAudioSettings&>(audio->Player())
                                        : static_cast<TAudioSettings&>(audio->Recorder());
        Sides rebuilt = RebuiltBy([&] { setter.set(side); });
        if (separate) {
          EXPECT_EQ(rebuilt, Sides{onPlayer ? "player" : "recorder"});
          EXPECT_TRUE(setter.changed(side));
          EXPECT_FALSE(setter.changed(onPlayer ? static_cast<TAudioSettings&>(audio->Recorder())
                                               : static_cast<TAudioSettings&>(audio->Player())));
        } else {
          EXPECT_EQ(rebuilt, (Sides{"player", "recorder"}));
          EXPECT_TRUE(setter.changed(audio->Player()));
          EXPECT_TRUE(setter.changed(audio->Recorder()));
        }
        // The same value again rebuilds nothing.
        EXPECT_TRUE(RebuiltBy([&] { setter.set(side); }).empty());
      }
    }
  }
}

TEST_F(SettingsTest, ASideThatAlreadyHasTheValueIsNotRebuilt) {
  audio->SeparateCtrls = true;
  // Separate controls let the player alone take 22050. Once they are shared again, the same value
  // set on the recorder finds the player already there.
  audio->Player().SetSampleRate(22050);
  audio->SeparateCtrls = false;
  EXPECT_EQ(RebuiltBy([&] { audio->Recorder().SetSampleRate(22050); }), Sides{"recorder"});
  EXPECT_EQ(audio->Player().SampleRate(), 22050);
}

// The number of samples is common to both sides: separate controls do not hold the change back,
// and the player comes first although the recorder was asked.
TEST_F(SettingsTest, NoSamplesChangesThePlayerThenTheRecorderWhateverSeparateCtrlsSays) {
  audio->SeparateCtrls = true;
  EXPECT_EQ(RebuiltBy([&] { audio->Recorder().SetNoSamples(4096); }),
            (Sides{"player", "recorder"}));
  EXPECT_EQ(audio->Player().NoSamples(), 4096);
  EXPECT_EQ(audio->Recorder().NoSamples(), 4096);
  EXPECT_EQ(audio->Player().BufferLength, 4096);
  EXPECT_TRUE(RebuiltBy([&] { audio->Recorder().SetNoSamples(4096); }).empty());
}

// The cases build on each other, so their order matters: the second -5 meets a stored -5 and
// rebuilds nothing, and 15 becomes -1 again after it. Negative values are stored as given. The
// recorder is rebuilt first here, the reverse of the format setters.
TEST_F(SettingsTest, AudioDeviceIdStoresAboveNineAsMapperAndRebuildsRecorderThenPlayer) {
  struct Case {
    std::int32_t value;
    std::int32_t stored;
    bool rebuilds;
  };
  const Case cases[] = {
      {10, -1, true}, {9, 9, true}, {-5, -5, true}, {-5, -5, false}, {15, -1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Sides rebuilt = RebuiltBy([&] { audio->SetAudioDeviceID(c.value); });
    EXPECT_EQ(audio->AudioDeviceID(), c.stored);
    EXPECT_EQ(rebuilt, c.rebuilds ? (Sides{"recorder", "player"}) : Sides{});
  }
}

TEST_F(SettingsTest, SplitChannelsHoldsOnlyWhileTheRecorderIsStereo) {
  TRecorder& recorder = audio->Recorder();
  // The recorder is still mono, so the request is dropped without being remembered; it has to be
  // repeated below once the recorder is stereo.
  recorder.SetSplitChannels(true);
  EXPECT_FALSE(recorder.SplitChannels());

  // Controls are shared at this point, so the player's setter makes the recorder stereo too.
  audio->Player().SetChannels(TChannels::Stereo);
  recorder.SetSplitChannels(true);
  EXPECT_TRUE(recorder.SplitChannels());

  // With separate controls a change of the player's channels leaves the stereo recorder alone.
  audio->SeparateCtrls = true;
  audio->Player().SetChannels(TChannels::Mono);
  EXPECT_TRUE(recorder.SplitChannels());

  // Through the player's setter, shared controls make the recorder mono and clear the split.
  audio->SeparateCtrls = false;
  audio->Player().SetChannels(TChannels::Stereo);
  audio->Player().SetChannels(TChannels::Mono);
  EXPECT_EQ(recorder.Channels(), TChannels::Mono);
  EXPECT_FALSE(recorder.SplitChannels());
}

TEST_F(SettingsTest, VersionAndTrigLevelRebuildNothing) {
  Sides rebuilt = RebuiltBy([&] {
    // The version text is fixed: the setter accepts a value and leaves the text as it was.
    audio->SetVersion("9.9");
    audio->Recorder().SetTrigLevel(300);
  });
  EXPECT_TRUE(rebuilt.empty());
  EXPECT_EQ(audio->Version(), "4.1 (32bit)");
  EXPECT_EQ(audio->Recorder().TrigLevel(), 300);
}

// The block align is channels times bytes per sample, and the bytes per second are 11025 times
// that: 4 * 11025 = 44100 for 16-bit stereo. The buffer length is the sample count times the block
// align, kept in 16 bits.
TEST_F(SettingsTest, FormatRecordAndBufferSizesFollowTheSettings) {
  struct Case {
    TChannels channels;
    TBPS bits;
    std::uint16_t noSamples;
    WORD blockAlign;
    DWORD bytesPerSecond;
    std::uint16_t bufferLength;
  };
  const Case cases[] = {
      {TChannels::Mono, TBPS::_8, 8192, 1, 11025, 8192},
      {TChannels::Stereo, TBPS::_8, 8192, 2, 22050, 16384},
      {TChannels::Stereo, TBPS::_16, 8192, 4, 44100, 32768},
      {TChannels::Stereo, TBPS::_16, 16384, 4, 44100, 0},  // 65536 wraps to 0 in 16 bits
  };
  audio->SeparateCtrls = true;
  TRecorder& recorder = audio->Recorder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blockAlign * 100000 + c.noSamples);
    recorder.SetChannels(c.channels);
    recorder.SetBitsPerSample(c.bits);
    recorder.SetNoSamples(c.noSamples);
    // Fetched after the setters, since each rebuild replaces the record and would leave an earlier
    // reference dangling.
    const WAVEFORMATEX& format = *recorder.WaveFormat;
    EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(format.nChannels, c.channels == TChannels::Stereo ? 2 : 1);
    EXPECT_EQ(format.nSamplesPerSec, 11025u);
    EXPECT_EQ(format.nBlockAlign, c.blockAlign);
    EXPECT_EQ(format.nAvgBytesPerSec, c.bytesPerSecond);
    EXPECT_EQ(format.wBitsPerSample, c.bits == TBPS::_16 ? 16 : 8);
    EXPECT_EQ(format.cbSize, 0);
    EXPECT_EQ(recorder.BufferLength, c.bufferLength);
    for (std::size_t slot = 0; slot < 4; ++slot) {
      ASSERT_NE(recorder.Headers[slot], nullptr);
      // Checks the size that was really requested for the block, which is 0 in the last case; the
      // block still exists then.
      EXPECT_EQ(memory.live.at(recorder.Buffers[slot].get()), c.bufferLength);
      // Right buffers are there for mono and unsplit formats as well, each half the size of the
      // main buffer.
      EXPECT_EQ(memory.live.at(recorder.RightBuffers[slot].get()), c.bufferLength / 2u);
      EXPECT_EQ(memory.live.at(recorder.Headers[slot].get()), sizeof(WAVEHDR));
      EXPECT_EQ(recorder.Headers[slot]->lpData, recorder.Buffers[slot].get());
    }
  }
}

// One side makes 13 allocations: the format record, then header, buffer and right buffer for each
// of the four slots. So number 5 is slot 1's header, 6 its buffer and 7 its right buffer. A
// failure stops at that point and leaves the earlier blocks in place.
TEST_F(SettingsTest, AFailedAllocationKeepsWhatWasAllocatedAndTheNextRebuildReleasesIt) {
  struct Case {
    int failAt;  // counted from the start of the rebuild
    const char* errorText;
    int headers, buffers, rightBuffers;  // present, from slot 0 on
  };
  const Case cases[] = {
      {1, "Not enough memory to allocate WaveFormat", 0, 0, 0},
      {5, "Not enough memory to allocate WaveHeader", 1, 1, 1},
      {6, "Not enough memory to allocate Wave Buffer", 2, 1, 1},  // the right buffer is not tried
      {7, "Not enough memory to allocate Wave Buffer", 2, 2, 1},
  };
  TRecorder& recorder = audio->Recorder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failAt);
    // Frees what the previous case left, so that the counting starts with nothing allocated.
    recorder.FreeBuffers();
    memory.allocations = 0;
    memory.failAt = c.failAt;
    audio->ErrorText.clear();
    EXPECT_FALSE(recorder.AllocateBuffers());
    // Switched off before the checks, so that the rebuild further down can succeed.
    memory.failAt = 0;
    EXPECT_EQ(audio->ErrorText, c.errorText);
    EXPECT_EQ(recorder.WaveFormat != nullptr, c.failAt > 1);
    for (int slot = 0; slot < 4; ++slot) {
      auto i = static_cast<std::size_t>(slot);
      EXPECT_EQ(recorder.Headers[i] != nullptr, slot < c.headers) << slot;
      EXPECT_EQ(recorder.Buffers[i] != nullptr, slot < c.buffers) << slot;
      EXPECT_EQ(recorder.RightBuffers[i] != nullptr, slot < c.rightBuffers) << slot;
    }
    // The component stays usable: a rebuild frees what there is and allocates anew.
    recorder.RebuildBuffers();
    EXPECT_EQ(memory.live.size(), 26u);  // both sides, 13 allocations each
  }
  // Freeing twice must do no harm: the second call finds everything already null.
  recorder.FreeBuffers();
  recorder.FreeBuffers();
  EXPECT_EQ(recorder.WaveFormat, nullptr);
  // The player's 13 blocks are untouched by what happens to the recorder.
  EXPECT_EQ(memory.live.size(), 13u);
}

// The stored properties of the plug-in form's am1, from its form resource.
std::vector<StoredProperty> StoredAm1() {
  for (const StoredObject& child : ParseFormResource(FormResourceTForm1()).children) {
    if (child.name == "am1") return child.properties;
  }
  // Not an ASSERT, because those need a function returning void. The test goes on with an empty
  // list and is reported as failed.
  ADD_FAILURE() << "the form resource has no am1";
  return {};
}

TEST_F(AudioTest, LoadingAm1MakesBothSidesStereoAndRebuildsTheirBuffersWithoutAnyWaveDevice) {
  TAudio& audio = CreateAudio();
  ASSERT_EQ(audio.Player().WaveFormat, nullptr);
  // This value and the flag below are set away from what loading should leave, so the checks at
  // the end show that loading really resets them.
  audio.Recorder().SetTrigLevel(128);
  audio.Recorder().Triggered = true;
  memory.granted.clear();

  ApplyStoredProperties(audio, "am1", StoredAm1());

  for (const TAudioSettings* side : {static_cast<const TAudioSettings*>(&audio.Player()),
                                     static_cast<const TAudioSettings*>(&audio.Recorder())}) {
    EXPECT_EQ(side->Channels(), TChannels::Stereo);
    EXPECT_EQ(side->BitsPerSample(), TBPS::_8);
    EXPECT_EQ(side->SampleRate(), 11025);
    EXPECT_EQ(side->NoSamples(), 8192);
    EXPECT_EQ(side->BufferLength, 16384);
    ASSERT_NE(side->WaveFormat, nullptr);
  }
  // The player first, by Player.Channels; Recorder.Channels then finds nothing to change.
  ASSERT_EQ(memory.granted.size(), 26u);
  // 26 blocks are one set of 13 for each side, so neither was built twice. The format record is
  // the first of each set, which puts the recorder's at index 13.
  EXPECT_EQ(memory.granted[0], audio.Player().WaveFormat.get());
  EXPECT_EQ(memory.granted[13], audio.Recorder().WaveFormat.get());
  EXPECT_EQ(audio.Recorder().TrigLevel(), 0);
  EXPECT_FALSE(audio.Recorder().Triggered);
  EXPECT_EQ(audio.Version(), "4.1 (32bit)");
  EXPECT_EQ(audio.ErrorText, "");
}

// Three ways to be refused: a name outside the enumeration, a number too large for 16 bits (70000
// is above 65535), and a property the component does not have. The message gives the full path of
// the property each time.
TEST_F(AudioTest, StoredValuesThatDoNotFitAreRefusedWithTheirPropertysName) {
  TAudio& audio = CreateAudio();
  struct Case {
    const char* resource;
    const char* message;
  };
  const Case cases[] = {
      {"object am1: TAudio\n Player.Channels = Quad\nend\n",
       "Error reading am1.Player.Channels: Invalid property value"},
      {"object am1: TAudio\n Recorder.TrigLevel = 70000\nend\n",
       "Error reading am1.Recorder.TrigLevel: Invalid property value"},
      {"object am1: TAudio\n Player.Volume = 3\nend\n",
       "Error reading am1.Player.Volume: Property Player.Volume does not exist"},
  };
  for (const Case& c : cases) {
    try {
      ApplyStoredProperties(audio, "am1", ParseFormResource(c.resource).properties);
      // Reached only when nothing was thrown; it names the input that was wrongly accepted.
      ADD_FAILURE() << c.resource;
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), c.message);
    }
  }
  // A refused value leaves the setting as it was.
  EXPECT_EQ(audio.Player().Channels(), TChannels::Mono);
  EXPECT_EQ(audio.Recorder().TrigLevel(), 0);

  // The form loader's hook: known properties are set, others are left to the loader.
  StoredProperty stereo{"Recorder.Channels", "Stereo", false};
  EXPECT_TRUE(SetPublishedProperty(audio, stereo));
  // The hook goes through the ordinary setter, so with shared controls the recorder's property
  // changes the player as well.
  EXPECT_EQ(audio.Player().Channels(), TChannels::Stereo);
  EXPECT_FALSE(SetPublishedProperty(audio, {"Left", "3", false}));
  // The same property on a component of another kind is left alone too.
  EXPECT_FALSE(SetPublishedProperty(form, stereo));
}

}  // namespace
}  // namespace quenbrel::testing
