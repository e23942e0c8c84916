# cmake -D EXE=<test helpers program> -D DIR=<folder> -D NAMES=<a,b,...> -P StampHelpers.cmake
# Writes DIR/<name>.exe for each name: a copy of the program with "\n<name>\n#orvane-helper\n" after
# its image, which tells the copy which helper it is (tests/helpers/multi/HelperMain.cpp).
string(REPLACE "," ";" NAMES "${NAMES}")
foreach(name ${NAMES})
  set(out ${DIR}/${name}.exe)
  file(COPY_FILE ${EXE} ${out}.new)
  file(APPEND ${out}.new "\n${name}\n#orvane-helper\n")
  file(RENAME ${out}.new ${out})
endforeach()
