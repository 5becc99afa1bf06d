# Hardening of the program built for Linux, as Debian builds its packages:
# checked buffer and string calls (_FORTIFY_SOURCE, which needs an optimised
# build), stack protectors, stack clash protection, control-flow protection on
# x86 (CET), and relocations resolved at start and then made read-only
# (relro, now). The compiler makes position-independent programs
# already. Every target gets them, since the program is linked from the
# libraries of the whole tree.
# Not for Windows (the mingw-w64 toolchain has its own), and not in the
# sanitizer and fuzzing builds: they are test builds, and the sanitizers
# check buffers and stacks themselves (_FORTIFY_SOURCE hides calls from
# AddressSanitizer).
if(NOT WIN32 AND NOT TARNWICK_SANITIZE AND NOT TARNWICK_FUZZ)
    add_compile_options(-fstack-protector-strong
        # A compiler that defines it already (as Ubuntu's) would warn of the
        # redefinition.
        "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    add_compile_options(-fstack-clash-protection)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
        add_compile_options(-fcf-protection)
    endif()
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
