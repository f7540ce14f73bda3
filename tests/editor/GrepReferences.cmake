# References of the regular-expression engine's differential test, made by the host's grep -E
# (ASCII with LC_ALL=C, Japanese in ja_JP.UTF-8) and written into the build tree.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(_awk_grep_dir ${CMAKE_BINARY_DIR}/tests/awk-grep)
add_custom_command(
  OUTPUT ${_awk_grep_dir}/refs.txt ${_awk_grep_dir}/ascii.txt ${_awk_grep_dir}/ja.txt
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/editor/grep-refs.py ${_awk_grep_dir}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/editor/grep-refs.py
  COMMENT "grep -E references for the regular-expression engine"
  VERBATIM)
add_custom_target(awk_grep_refs DEPENDS ${_awk_grep_dir}/refs.txt)
add_dependencies(test_editor awk_grep_refs)
target_compile_definitions(test_editor PRIVATE AWK_GREP_DIR="Z:${_awk_grep_dir}")
