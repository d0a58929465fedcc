# JUCE's modules are compiled once, into one static library that the program, the plug-in,
# the worker, the tools and the tests all link. Product code never links JUCE's module
# targets directly, so no module is compiled twice.
# The vendored ARA SDK. Every JUCE user is built with ARA on, both sides: the plug-in's ARA
# classes (the VST3 is an ARA effect) and JUCE's ARA hosting (the tests host the plug-in).
juce_set_ara_sdk_path("${CMAKE_SOURCE_DIR}/third_party/ARA_SDK")

# The plug-in's identity. JUCE's ARA headers read it wherever they are included (its factory
# record is a template in a header), so it is public here; the plug-in target is given the
# same values, so both definitions agree.
set(QV_COMPANY_WEBSITE "https://quorvane.invalid" CACHE STRING
    "The maker's web address (https:); ARA hosts refuse a factory without it")
if(NOT QV_COMPANY_WEBSITE MATCHES "^https://[^/]+")
    message(FATAL_ERROR "QV_COMPANY_WEBSITE must be an https: address, not '${QV_COMPANY_WEBSITE}'")
endif()
set(QV_PLUGIN_NAME "Brisquel")
set(QV_COMPANY_NAME "Quorvane")
set(QV_ARA_FACTORY_ID "com.Brisquel.Quorvane.arafactory.${PROJECT_VERSION}")
set(QV_ARA_DOCUMENT_ARCHIVE_ID "com.Brisquel.Quorvane.aradocumentarchive.1")
# ARA's time-stretch flag and its time-stretch-reflecting-tempo flag (bits 0 and 1).
set(QV_ARA_TRANSFORMATION_FLAGS 3)

add_library(qv_juce STATIC)
# JUCE's plug-in side of ARA needs the SDK's plug-in library in every program that links it.
target_sources(qv_juce PRIVATE "${CMAKE_SOURCE_DIR}/cmake/sources/AraPlugInLibrary.cpp")
target_link_libraries(qv_juce
    PRIVATE
        juce::juce_core juce::juce_events juce::juce_data_structures
        juce::juce_audio_basics juce::juce_audio_formats juce::juce_audio_devices
        juce::juce_audio_processors juce::juce_audio_utils juce::juce_dsp
        juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
        juce::juce_cryptography
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::QV_JUCE_SYSLIBS
        Threads::Threads ${CMAKE_DL_LIBS})
target_compile_definitions(qv_juce PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_ARA=1
    JucePlugin_Enable_ARA=1
    JucePlugin_Name="${QV_PLUGIN_NAME}"
    JucePlugin_Manufacturer="${QV_COMPANY_NAME}"
    JucePlugin_ManufacturerWebsite="${QV_COMPANY_WEBSITE}"
    JucePlugin_VersionString="${PROJECT_VERSION}"
    JucePlugin_ARAFactoryID="${QV_ARA_FACTORY_ID}"
    JucePlugin_ARADocumentArchiveID="${QV_ARA_DOCUMENT_ARCHIVE_ID}"
    JucePlugin_ARACompatibleArchiveIDs=""
    JucePlugin_ARAContentTypes=0
    JucePlugin_ARATransformationFlags=${QV_ARA_TRANSFORMATION_FLAGS}
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    INTERFACE $<TARGET_PROPERTY:qv_juce,COMPILE_DEFINITIONS>)
target_include_directories(qv_juce INTERFACE $<TARGET_PROPERTY:qv_juce,INCLUDE_DIRECTORIES>)
target_compile_options(qv_juce PRIVATE -w)
set_target_properties(qv_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
