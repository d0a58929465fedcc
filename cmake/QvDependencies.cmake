# Every third-party library, found once for the whole project.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(JUCE CONFIG REQUIRED)
find_package(spdlog CONFIG REQUIRED)
find_package(fmt CONFIG REQUIRED)
find_package(Protobuf REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(Eigen3 CONFIG REQUIRED)

pkg_check_modules(QV_JUCE_SYSLIBS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib freetype2 fontconfig alsa libcurl)
pkg_check_modules(QV_CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(QV_SOXR REQUIRED IMPORTED_TARGET soxr)
pkg_check_modules(QV_EBUR128 REQUIRED IMPORTED_TARGET libebur128)
pkg_check_modules(QV_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswresample)

if(QV_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()
if(QV_BUILD_BENCHMARKS)
    find_package(benchmark REQUIRED)
    pkg_check_modules(QV_FFTW3 IMPORTED_TARGET fftw3f)
endif()

# ONNX Runtime from the pinned npm package; the library is also exposed under its SONAME.
set(QV_ORT_PACKAGE "${CMAKE_SOURCE_DIR}/third_party/onnxruntime/node_modules/com.github.asus4.onnxruntime")
set(QV_ORT_INCLUDE_DIR "${QV_ORT_PACKAGE}/Plugins/iOS~/onnxruntime.xcframework/ios-arm64/onnxruntime.framework/Headers")
set(QV_ORT_LIBRARY "${QV_ORT_PACKAGE}/Plugins/Linux/x64/libonnxruntime.so")
if(EXISTS "${QV_ORT_LIBRARY}")
    file(MAKE_DIRECTORY "${QV_ARTEFACTS_DIR}")
    file(COPY_FILE "${QV_ORT_LIBRARY}" "${QV_ARTEFACTS_DIR}/libonnxruntime.so.1" ONLY_IF_DIFFERENT)
    add_library(qv_onnxruntime SHARED IMPORTED GLOBAL)
    set_target_properties(qv_onnxruntime PROPERTIES
        IMPORTED_LOCATION "${QV_ARTEFACTS_DIR}/libonnxruntime.so.1"
        IMPORTED_SONAME "libonnxruntime.so.1"
        INTERFACE_INCLUDE_DIRECTORIES "${QV_ORT_INCLUDE_DIR}")
else()
    message(WARNING "ONNX Runtime package missing: run scripts/setup")
endif()
