# Media libraries of the player-SDK stand-in and the player library (Debian packages, see
# scripts/install-deps.sh): FFmpeg for decoding, encoding snapshots and scaling, libyuv for
# scaling pictures to their windows, ALSA for sound, FreeType for overlay texts.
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
# libyuv: Debian ships the static library (position-independent, so it goes into the shared
# qel_playsdk) and no pkg-config file. Only its JPEG decoder needs libjpeg, and nothing of ours
# pulls that object in.
if(NOT TARGET qel::yuv)
  find_path(QEL_YUV_INCLUDE_DIR libyuv/scale.h REQUIRED)
  find_library(QEL_YUV_LIBRARY NAMES libyuv.a REQUIRED)
  add_library(qel::yuv STATIC IMPORTED GLOBAL)
  set_target_properties(qel::yuv PROPERTIES IMPORTED_LOCATION "${QEL_YUV_LIBRARY}" INTERFACE_INCLUDE_DIRECTORIES
                                                                                 "${QEL_YUV_INCLUDE_DIR}")
endif()
