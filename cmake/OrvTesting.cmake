# orv_add_test(<name> SOURCES <files...> [LIBS <targets...>] [GUI])
#
# One Qt Test program registered with CTest. Core tests carry the label "core" and
# are the ones repeated under the sanitizers; GUI tests run on the offscreen platform
# so that no display is needed.
function(orv_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test orvtestsupport ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set(env "QT_QPA_PLATFORM=offscreen" "LC_ALL=C.UTF-8")
    if(ARG_GUI)
        set_tests_properties(${name} PROPERTIES LABELS gui)
    else()
        set_tests_properties(${name} PROPERTIES LABELS core)
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
endfunction()
