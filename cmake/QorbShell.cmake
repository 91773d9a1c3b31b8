# Shell scripts generated at configure time (also read by tests in script mode).

# qorb_shell_quote(out value): value as one word of a POSIX shell, whatever it holds.
function(qorb_shell_quote out value)
  string(REPLACE "'" "'\\''" value "${value}")
  set(${out} "'${value}'" PARENT_SCOPE)
endfunction()

# qorb_configure_script(template output NAME value...): a shell script from a template in
# which @NAME@ stands for one word: each value quoted for the shell, since a folder name
# may hold an apostrophe, "$" or a backquote. The script is executable like its template.
function(qorb_configure_script template output)
  math(EXPR odd "${ARGC} % 2")
  if(odd)
    message(FATAL_ERROR "qorb_configure_script: a value for every name, got: ${ARGN}")
  endif()
  # By argument, never as a list: a folder name with "[" keeps a list from splitting.
  if(ARGC GREATER 2)
    math(EXPR last "${ARGC} - 2")
    foreach(i RANGE 2 ${last} 2)
      math(EXPR j "${i} + 1")
      qorb_shell_quote(${ARGV${i}} "${ARGV${j}}")
    endforeach()
  endif()
  configure_file(${template} ${output} @ONLY)
endfunction()
