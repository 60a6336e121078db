# Writes OUTPUT, a C++ source holding the bytes of NAMES and LANGUAGES as arrays, so that the
# data files stay the only source of the tables.
function(embed_array file symbol out)
    file(READ ${file} hex HEX)
    string(LENGTH "${hex}" n)
    math(EXPR size "${n} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
    string(REGEX REPLACE "((0x..,){24})" "\\1\n" body "${body}")
    set(${out} "const unsigned char ${symbol}[] = {\n${body}0};\nconst size_t ${symbol}Size = ${size};\n" PARENT_SCOPE)
endfunction()
embed_array(${NAMES} kCharacterNames a)
embed_array(${LANGUAGES} kLanguages b)
file(WRITE ${OUTPUT}.tmp "// Generated from data/langinfo at build time; edit the data files instead.\n#include \"platform/LangInfo/LangInfoData.h\"\n\nnamespace LangInfo::Internal {\n${a}${b}}  // namespace LangInfo::Internal\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
