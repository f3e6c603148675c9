# Checks the saver's pictures and icon and writes them out as C++ byte
# arrays, so that the executable carries exactly the files kept in art/.
# A file of the wrong format stops the build here: the saver itself never
# checks what it draws.
#
#   cmake -DPOSE0_BMP=... -DPOSE1_BMP=... -DBLACK_BMP=... -DICON_ICO=...
#         -DOUTPUT=.../StoredArt.inc -P EmbedArt.cmake

cmake_minimum_required(VERSION 3.25)

set(BITMAP_WIDTH 264)
set(BITMAP_HEIGHT 393)
set(BITMAP_PIXEL_OFFSET 54)
math(EXPR BITMAP_FILE_SIZE "${BITMAP_PIXEL_OFFSET} + ${BITMAP_WIDTH} * 3 * ${BITMAP_HEIGHT}")
set(ICON_SIDE 32)
set(ICON_IMAGE_OFFSET 22)
set(ICON_IMAGE_SIZE 3240)
math(EXPR ICON_FILE_SIZE "${ICON_IMAGE_OFFSET} + ${ICON_IMAGE_SIZE}")

# The little-endian number of COUNT bytes at byte OFFSET of HEX; four bytes
# are read as signed, so that a top-down picture shows a negative height.
function(read_le HEX OFFSET COUNT RESULT)
  set(value "")
  set(i 0)
  while(i LESS COUNT)
    math(EXPR at "(${OFFSET} + ${i}) * 2")
    string(SUBSTRING "${HEX}" ${at} 2 byte)
    string(PREPEND value "${byte}")
    math(EXPR i "${i} + 1")
  endwhile()
  math(EXPR value "0x${value}")
  if(COUNT EQUAL 4 AND value GREATER_EQUAL 2147483648)
    math(EXPR value "${value} - 4294967296")
  endif()
  set(${RESULT} ${value} PARENT_SCOPE)
endfunction()

# Fails unless the number at OFFSET equals EXPECTED; WHAT names the field.
function(expect_le FILE HEX OFFSET COUNT EXPECTED WHAT)
  read_le("${HEX}" ${OFFSET} ${COUNT} actual)
  if(NOT actual EQUAL EXPECTED)
    message(FATAL_ERROR
      "${FILE}: ${WHAT} is ${actual}, but the saver needs ${EXPECTED}.")
  endif()
endfunction()

# WHAT tells what the file must be.
function(expect_file_size FILE EXPECTED WHAT)
  if(NOT EXISTS "${FILE}")
    message(FATAL_ERROR "${FILE}: no such file; the saver needs ${WHAT}.")
  endif()
  file(SIZE "${FILE}" actual)
  if(NOT actual EQUAL EXPECTED)
    message(FATAL_ERROR
      "${FILE}: the file is ${actual} bytes, but the saver needs ${WHAT} "
      "of ${EXPECTED} bytes.")
  endif()
endfunction()

function(check_bitmap FILE)
  expect_file_size("${FILE}" ${BITMAP_FILE_SIZE}
    "a ${BITMAP_WIDTH} x ${BITMAP_HEIGHT}, 24-bit, uncompressed, bottom-up BMP")
  file(READ "${FILE}" header LIMIT ${BITMAP_PIXEL_OFFSET} HEX)
  string(SUBSTRING "${header}" 0 4 signature)
  if(NOT signature STREQUAL "424d")
    message(FATAL_ERROR "${FILE}: not a BMP file (it does not start with \"BM\").")
  endif()
  expect_le("${FILE}" "${header}" 2 4 ${BITMAP_FILE_SIZE} "the file size field")
  expect_le("${FILE}" "${header}" 10 4 ${BITMAP_PIXEL_OFFSET} "the pixel data offset")
  expect_le("${FILE}" "${header}" 14 4 40 "the info header size")
  expect_le("${FILE}" "${header}" 18 4 ${BITMAP_WIDTH} "the width")
  expect_le("${FILE}" "${header}" 22 4 ${BITMAP_HEIGHT} "the height")
  expect_le("${FILE}" "${header}" 26 2 1 "the plane count")
  expect_le("${FILE}" "${header}" 28 2 24 "the bits per pixel")
  expect_le("${FILE}" "${header}" 30 4 0 "the compression")
endfunction()

function(check_icon FILE)
  expect_file_size("${FILE}" ${ICON_FILE_SIZE}
    "an ICO with one ${ICON_SIDE} x ${ICON_SIDE}, 24-bit image")
  file(READ "${FILE}" header LIMIT 62 HEX)
  expect_le("${FILE}" "${header}" 0 2 0 "the directory's reserved word")
  expect_le("${FILE}" "${header}" 2 2 1 "the directory's type")
  expect_le("${FILE}" "${header}" 4 2 1 "the image count")
  expect_le("${FILE}" "${header}" 6 1 ${ICON_SIDE} "the entry's width")
  expect_le("${FILE}" "${header}" 7 1 ${ICON_SIDE} "the entry's height")
  expect_le("${FILE}" "${header}" 14 4 ${ICON_IMAGE_SIZE} "the entry's image size")
  expect_le("${FILE}" "${header}" 18 4 ${ICON_IMAGE_OFFSET} "the entry's image offset")
  expect_le("${FILE}" "${header}" 22 4 40 "the image's info header size")
  expect_le("${FILE}" "${header}" 26 4 ${ICON_SIDE} "the image's width")
  math(EXPR colour_and_mask_rows "${ICON_SIDE} * 2")
  expect_le("${FILE}" "${header}" 30 4 ${colour_and_mask_rows} "the image's height")
  expect_le("${FILE}" "${header}" 36 2 24 "the image's bits per pixel")
  expect_le("${FILE}" "${header}" 38 4 0 "the image's compression")
endfunction()

# Appends to CODE the file's bytes as the array NAME, 24 bytes a line.
function(append_array CODE NAME FILE)
  file(READ "${FILE}" hex HEX)
  string(REPEAT "." 48 line_of_hex)
  string(REGEX REPLACE "(${line_of_hex})" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPLACE "\n" "\n    " bytes "${bytes}")
  get_filename_component(file_name "${FILE}" NAME)
  set(${CODE} "${${CODE}}
// ${file_name}
static const unsigned char ${NAME}[] = {
    ${bytes}
};
" PARENT_SCOPE)
endfunction()

foreach(input POSE0_BMP POSE1_BMP BLACK_BMP ICON_ICO OUTPUT)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "EmbedArt.cmake: -D${input}=... is missing.")
  endif()
endforeach()

check_bitmap("${POSE0_BMP}")
check_bitmap("${POSE1_BMP}")
check_bitmap("${BLACK_BMP}")
check_icon("${ICON_ICO}")

set(code "// Generated by art/EmbedArt.cmake from the files in art/; do not edit.\n")
append_array(code Pose0Bmp "${POSE0_BMP}")
append_array(code Pose1Bmp "${POSE1_BMP}")
append_array(code BlackBmp "${BLACK_BMP}")
append_array(code GorvixIco "${ICON_ICO}")

# Rewritten only when it changes, so an unchanged picture rebuilds nothing.
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${code}" @ONLY)
