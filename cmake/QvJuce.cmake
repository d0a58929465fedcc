# JUCE's modules are compiled once, into one static library that the program, the plug-in,
# the worker, the tools and the tests all link. Product code never links JUCE's module
# targets directly, so no module is compiled twice.
add_library(qv_juce STATIC)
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
