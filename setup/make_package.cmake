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

# Several runs may put the package together at once (tests run scripts/run side by side): each
# writes a new file under a name of its own and renames it over the old one, so that nobody ever
# reads a file half written. A file whose bytes did not change keeps its time.
function(new_file_name var folder)
  execute_process(COMMAND mktemp ${folder}/.package-XXXXXXXX OUTPUT_VARIABLE name
                  RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR "cannot make a file in ${folder}")
  endif()
  file(CHMOD ${name} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)  # mktemp makes it private
  set(${var} ${name} PARENT_SCOPE)
endfunction()
function(put_in_place new final)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${new} ${final}
                  RESULT_VARIABLE differs OUTPUT_QUIET ERROR_QUIET)
  if(differs)
    file(RENAME ${new} ${final})
  else()
    file(REMOVE ${new})
  endif()
endfunction()

# The desktop reads its product code from the ini file beside it. Compared as bytes:
# file(READ) drops the carriage returns, so the text it reads never equals the one written.
new_file_name(ini ${OUT}/bin)
file(WRITE ${ini} "[SYS]\r\nProduct=Orvex\r\n")
put_in_place(${ini} ${OUT}/bin/Orvex_desktop.ini)

# The script and the page texts are GB2312 files; their sources are UTF-8.
foreach(pair "Install.xml|Install.txt" "标题.txt|标题.txt" "欢迎.txt|欢迎.txt" "协议.txt|协议.txt" "说明.txt|说明.txt")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  new_file_name(text ${OUT})
  execute_process(COMMAND iconv -f UTF-8 -t GBK ${SOURCE}/${from} OUTPUT_FILE ${text} RESULT_VARIABLE failed)
  if(failed)
    file(REMOVE ${text})
    message(FATAL_ERROR "iconv could not turn ${SOURCE}/${from} into GB2312")
  endif()
  put_in_place(${text} ${OUT}/${to})
endforeach()
