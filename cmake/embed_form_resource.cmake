# Writes the C++ source of the form resource "TFORM1" from the text file that the Windows
# resource script embeds as well, so that both hold the same bytes.
#   cmake -DINPUT=resources/tform1.txt -DOUTPUT=.../form_tform1.cpp -P embed_form_resource.cmake
set(delimiter "tform1")
file(READ "${INPUT}" text)
if(text MATCHES "\\)${delimiter}\"")
  message(FATAL_ERROR "${INPUT} holds the raw string's end )${delimiter}\": choose another delimiter")
endif()
file(WRITE "${OUTPUT}.new"
  "// Made by cmake/embed_form_resource.cmake from resources/tform1.txt at build time: edit that file.\n"
  "#include \"resources/form_tform1.h\"\n"
  "\n"
  "namespace quenbrel {\n"
  "\n"
  "std::string_view FormResourceTForm1() {\n"
  "  static constexpr std::string_view kResource = R\"${delimiter}(${text})${delimiter}\";\n"
  "  return kResource;\n"
  "}\n"
  "\n"
  "}  // namespace quenbrel\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
