# Writes a C++ file that registers the bytes of IN as resource NAME of type TYPE.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}" "#include \"runtime/resources.h\"\nnamespace {\nconst char data_${ID}[] = {\n${bytes}'\\0'};\nconst runtime::resource_registration reg_${ID}{\"${NAME}\", \"${TYPE}\", std::string_view(data_${ID}, ${size})};\n}\n")
