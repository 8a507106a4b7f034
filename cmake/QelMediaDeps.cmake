# Media libraries of the player-SDK stand-in and the player library (Debian packages, see
# scripts/install-deps.sh): FFmpeg for decoding, encoding snapshots and scaling, ALSA for sound,
# FreeType for overlay texts.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
if(NOT TARGET qel::ffmpeg)
  pkg_check_modules(QEL_FFMPEG REQUIRED IMPORTED_TARGET GLOBAL libavcodec libavutil libswscale)
  add_library(qel::ffmpeg ALIAS PkgConfig::QEL_FFMPEG)
endif()
if(NOT TARGET qel::alsa)
  pkg_check_modules(QEL_ALSA REQUIRED IMPORTED_TARGET GLOBAL alsa)
  add_library(qel::alsa ALIAS PkgConfig::QEL_ALSA)
endif()
if(NOT TARGET qel::freetype)
  pkg_check_modules(QEL_FREETYPE REQUIRED IMPORTED_TARGET GLOBAL freetype2)
  add_library(qel::freetype ALIAS PkgConfig::QEL_FREETYPE)
endif()
