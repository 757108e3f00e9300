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
