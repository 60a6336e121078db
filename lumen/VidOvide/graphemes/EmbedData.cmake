# Writes OUTPUT, a C++ source holding the bytes of each DATA/<name>.txt of FILES as an array
# kData_<name> (dashes become underscores), so that the data files stay the only source.
# FILES is a comma-separated list of names.
string(REPLACE "," ";" FILES "${FILES}")
set(body "")
foreach(f ${FILES})
    file(READ ${DATA}/${f}.txt hex HEX)
    string(LENGTH "${hex}" n)
    math(EXPR size "${n} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
    string(REPLACE "-" "_" symbol "${f}")
    string(APPEND body "extern const unsigned char kData_${symbol}[] = {\n${bytes}0};\nextern const std::size_t kData_${symbol}Size = ${size};\n")
endforeach()
file(WRITE ${OUTPUT}.tmp "// Generated from data/graphemes at build time; edit the data files instead.\n#include \"lumen/VidOvide/graphemes/GraphemeData.h\"\n\nnamespace Lumen::GraphemeData {\n${body}}  // namespace Lumen::GraphemeData\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
