# Language standard, warnings and Qt defines shared by every Quorvel target.
add_library(quorvel_common INTERFACE)
target_compile_features(quorvel_common INTERFACE cxx_std_20)
target_compile_options(quorvel_common INTERFACE
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
# A coroutine task whose result is dropped does not compile: it is awaited, or started on
# purpose with detach() (src/utils/awaited_tasks.h is read before anything else).
target_compile_options(quorvel_common INTERFACE
  -include ${PROJECT_SOURCE_DIR}/src/utils/awaited_tasks.h -Werror=unused-result)
target_compile_definitions(quorvel_common INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_USE_QSTRINGBUILDER)

# CI builds the project's own code with -Werror; Qt's and the other libraries' headers come in
# as system headers (-isystem), so their warnings do not count.
option(QUORVEL_WERROR "Treat warnings in Quorvel's own code as errors" OFF)
if(QUORVEL_WERROR)
  target_compile_options(quorvel_common INTERFACE -Werror)
endif()

# AddressSanitizer and UndefinedBehaviorSanitizer (the build-asan preset). clang 14's function
# check cannot compile some of Qt's code ("Cannot represent a difference across sections"), so
# that one check is left out.
option(QUORVEL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(QUORVEL_SANITIZE)
  set(QUORVEL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize=function -fno-omit-frame-pointer)
  target_compile_options(quorvel_common INTERFACE ${QUORVEL_SANITIZER_FLAGS})
  target_link_options(quorvel_common INTERFACE ${QUORVEL_SANITIZER_FLAGS})
endif()
