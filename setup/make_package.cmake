# Puts the installation package together (cmake -P, called by the target orvex_package):
#   OUT/setup, Install.txt and the four page texts (GB2312), lib/ (the programs' shared libraries),
#   bin/ (the desktop and its ini file), server/ (host, registration and database tools),
#   database/ (orvex-install, the script's database step), servers/ (the two server libraries),
#   help/ (the desktop's help page of HELP and the windows' pages of CLIENT/sm/help and
#   CLIENT/do/help, which the script installs beside it), grid/ and Report/ (the server's run-time
#   files: the windows' grid layouts of CLIENT/sm/grid and CLIENT/do/grid as they are, the
#   compiled report templates).
# Copies keep their file times, so installing a rebuilt package again replaces only what changed.
foreach(var OUT BIN LIB SOURCE HELP REPORTS CLIENT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_package.cmake needs -D${var}=...")
  endif()
endforeach()

foreach(folder lib bin server database servers help grid Report)
  file(MAKE_DIRECTORY ${OUT}/${folder})
endforeach()
file(COPY ${BIN}/setup DESTINATION ${OUT})
file(COPY ${LIB}/liborvex_platform.so ${LIB}/liborvex_shared.so ${LIB}/liborvex_com.so DESTINATION ${OUT}/lib)
file(COPY ${BIN}/orvex-desktop DESTINATION ${OUT}/bin)
file(COPY ${BIN}/orvex-host ${BIN}/orvex-regsvr ${BIN}/orvex-initdb DESTINATION ${OUT}/server)
file(COPY ${BIN}/orvex-install DESTINATION ${OUT}/database)
file(COPY ${LIB}/libTessaly.so ${LIB}/libQuillan.so DESTINATION ${OUT}/servers)
file(GLOB pages ${HELP}/*.htm ${CLIENT}/sm/help/*.htm ${CLIENT}/do/help/*.htm)
file(COPY ${pages} DESTINATION ${OUT}/help)
file(GLOB layouts ${CLIENT}/sm/grid/*.txt ${CLIENT}/do/grid/*.txt)
if(layouts)
  file(COPY ${layouts} DESTINATION ${OUT}/grid)
endif()
file(GLOB templates ${REPORTS}/*.rept)
if(templates)
  file(COPY ${templates} DESTINATION ${OUT}/Report)
endif()

# The desktop reads its product code from the ini file beside it; written only when it changes,
# so its time stays that of the first package.
# Compared as bytes by copy_if_different: file(READ) drops the carriage returns, so the text it
# reads never equals the one written.
file(WRITE ${OUT}/bin/Orvex_desktop.ini.new "[SYS]\r\nProduct=Orvex\r\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}/bin/Orvex_desktop.ini.new ${OUT}/bin/Orvex_desktop.ini)
file(REMOVE ${OUT}/bin/Orvex_desktop.ini.new)

# The script and the page texts are GB2312 files; their sources are UTF-8.
foreach(pair "Install.xml|Install.txt" "标题.txt|标题.txt" "欢迎.txt|欢迎.txt" "协议.txt|协议.txt" "说明.txt|说明.txt")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  execute_process(COMMAND iconv -f UTF-8 -t GBK ${SOURCE}/${from}
                  OUTPUT_FILE ${OUT}/${to}.new RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "iconv could not turn ${SOURCE}/${from} into GB2312")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}/${to}.new ${OUT}/${to})
  file(REMOVE ${OUT}/${to}.new)
endforeach()
