# Playback and recording through Qt Multimedia; inspecting and re-encoding through FFmpeg.
find_package(Qt6 REQUIRED COMPONENTS Multimedia)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SKRIB_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswresample libavutil)
target_link_libraries(skribbets_native PUBLIC Qt6::Multimedia PRIVATE PkgConfig::SKRIB_FFMPEG)
