# The firmware data folder's values against their widths: each case writes a
# folder with the test image and key table and one FirmwareData.txt, reads it
# as the build does, and checks that it is taken or refused with the message.
#   cmake -DSOURCE=<project> -DDATA=<good data folder> -DWORK=<scratch> -P this
cmake_minimum_required(VERSION 3.25)
include(${SOURCE}/fwupgrade/FirmwareData.cmake)

set(good "KeyConst = 0x5A\nEvenConst = 0x3C\nOddConst = 0xA7\nExpectedSum1 = 0x830F\nExpectedSum2 = 0x438C\n")
set(cases
  "fits|${good}|"
  "largest|KeyConst = 255\nEvenConst = 0xFF\nOddConst = 0x00FF\nExpectedSum1 = 65535\nExpectedSum2 = 0xFFFF\n|"
  "key over a byte|KeyConst = 0x15A\nEvenConst = 0x3C\nOddConst = 0xA7\nExpectedSum1 = 0x830F\nExpectedSum2 = 0x438C\n|KeyConst = 0x15A, which does not fit a byte"
  "odd 256|KeyConst = 0x5A\nEvenConst = 0x3C\nOddConst = 256\nExpectedSum1 = 0x830F\nExpectedSum2 = 0x438C\n|OddConst = 256, which does not fit a byte"
  "sum over 16 bits|KeyConst = 0x5A\nEvenConst = 0x3C\nOddConst = 0xA7\nExpectedSum1 = 0x1830F\nExpectedSum2 = 0x438C\n|ExpectedSum1 = 0x1830F, which does not fit a 16-bit sum"
  "sum of many digits|KeyConst = 0x5A\nEvenConst = 0x3C\nOddConst = 0xA7\nExpectedSum1 = 0x830F\nExpectedSum2 = 99999999999999999999999\n|ExpectedSum2 = 99999999999999999999999, which does not fit a 16-bit sum"
  "missing|KeyConst = 0x5A\nEvenConst = 0x3C\nOddConst = 0xA7\nExpectedSum1 = 0x830F\n|FirmwareData.txt has no ExpectedSum2")

set(reader "${WORK}/read.cmake")
file(WRITE "${reader}" "cmake_minimum_required(VERSION 3.25)\ninclude(${SOURCE}/fwupgrade/FirmwareData.cmake)\ndvt_fwup_read_data(\${DIR})\n")
set(failures "")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 name)
  list(GET parts 1 text)
  list(LENGTH parts n)
  set(expected "")
  if(n GREATER 2)
    list(GET parts 2 expected)
  endif()
  set(dir "${WORK}/${name}")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  file(COPY "${DATA}/FirmwareImage.bin" "${DATA}/BlockKeyTable.bin" DESTINATION "${dir}")
  file(WRITE "${dir}/FirmwareData.txt" "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DDIR=${dir} -P "${reader}"
                  RESULT_VARIABLE result ERROR_VARIABLE err OUTPUT_QUIET)
  string(REGEX REPLACE "[ \n]+" " " err "${err}")  # CMake wraps its messages
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      string(APPEND failures "\n  ${name}: refused: ${err}")
    endif()
  elseif(result EQUAL 0)
    string(APPEND failures "\n  ${name}: taken, expected \"${expected}\"")
  elseif(NOT err MATCHES "firmware data folder .*${expected}")
    string(APPEND failures "\n  ${name}: \"${err}\" does not say \"${expected}\"")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "firmware data ranges:${failures}")
endif()
