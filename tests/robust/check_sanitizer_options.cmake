# SPDX-License-Identifier: MIT
# Fails unless every test of a sanitizer build sees the project's own options,
# whether or not ASAN_OPTIONS and the others were already set for the run.
foreach(pair
        "ASAN_OPTIONS;detect_leaks=1"
        "ASAN_OPTIONS;strict_string_checks=1"
        "UBSAN_OPTIONS;halt_on_error=1"
        "UBSAN_OPTIONS;print_stacktrace=1"
        "LSAN_OPTIONS;suppressions=")
    list(GET pair 0 name)
    list(GET pair 1 wanted)
    string(FIND "$ENV{${name}}" "${wanted}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${name} is \"$ENV{${name}}\": ${wanted} is missing")
    endif()
    message(STATUS "${name}=$ENV{${name}}")
endforeach()
