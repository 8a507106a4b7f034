# Imported targets for the Debian libraries (installed by scripts/install-deps.sh).
include_guard(GLOBAL)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# TinyXML 2.6 (Debian's build defines TIXML_USE_STL in its header).
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET GLOBAL tinyxml)
add_library(qel::tinyxml ALIAS PkgConfig::TINYXML)

find_package(pugixml REQUIRED)
find_package(jsoncpp REQUIRED)

# FFmpeg: H.264 encoding of the simulated cameras and decoding in tests.
if(NOT TARGET qel::ffmpeg)
  pkg_check_modules(QEL_FFMPEG REQUIRED IMPORTED_TARGET GLOBAL libavcodec libavutil libswscale)
  add_library(qel::ffmpeg ALIAS PkgConfig::QEL_FFMPEG)
endif()
# opencore-amrnb: the AMR-NB speech encoder behind the talk audio's AMR frames.
pkg_check_modules(OPENCORE_AMRNB REQUIRED IMPORTED_TARGET GLOBAL opencore-amrnb)
add_library(qel::opencore_amrnb ALIAS PkgConfig::OPENCORE_AMRNB)
