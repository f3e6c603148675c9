# Writes the executable's resource script from gorvix.rc.in: the icon image
# comes from the ICO file as it is when the saver is built, so the
# repository keeps the image once.
#
#   cmake -DICON_ICO=... -DTEMPLATE=.../gorvix.rc.in -DOUTPUT=.../gorvix.rc
#         -DVERSION_MAJOR=1 -DVERSION_MINOR=4 -DVERSION_PATCH=0
#         -DVERSION_TWEAK=0 -DVERSION_TEXT=1.04 -DINTERNAL_NAME=gorvix104
#         -P ResourceScript.cmake

cmake_minimum_required(VERSION 3.25)

foreach(input ICON_ICO TEMPLATE OUTPUT VERSION_MAJOR VERSION_MINOR
    VERSION_PATCH VERSION_TWEAK VERSION_TEXT INTERNAL_NAME)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "ResourceScript.cmake: -D${input}=... is missing.")
  endif()
endforeach()

# The directory's one entry: the image's size at byte 14, its offset at 18.
file(READ "${ICON_ICO}" entry OFFSET 14 LIMIT 8 HEX)
string(REGEX REPLACE "^(..)(..)(..)(..)(..)(..)(..)(..)$"
  "0x\\4\\3\\2\\1;0x\\8\\7\\6\\5" fields "${entry}")
list(GET fields 0 image_size)
list(GET fields 1 image_offset)
math(EXPR ICON_IMAGE_SIZE "${image_size}")
math(EXPR image_offset "${image_offset}")
math(EXPR odd "${ICON_IMAGE_SIZE} % 2")
if(odd)
  message(FATAL_ERROR "${ICON_ICO}: the image is ${ICON_IMAGE_SIZE} bytes, "
    "but it is written in whole words.")
endif()

file(READ "${ICON_ICO}" image OFFSET ${image_offset} LIMIT ${ICON_IMAGE_SIZE} HEX)
# Byte pairs as little-endian words, twelve words (48 hex digits) a line.
string(LENGTH "${image}" digits)
set(lines "")
foreach(at RANGE 0 ${digits} 48)
  string(SUBSTRING "${image}" ${at} 48 line)
  if(line)
    string(REGEX REPLACE "(..)(..)" "0x\\2\\1, " line "${line}")
    string(STRIP "${line}" line)
    string(APPEND lines "  ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE ",\n$" "" ICON_IMAGE_WORDS "${lines}")

configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
