# Lists the cases of an end-to-end script (its --list), so that each case
# becomes a CTest test of its own and the cases can run side by side.
function(gorvix_e2e_cases script out_var)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  execute_process(COMMAND /usr/bin/python3 ${script} --list
    OUTPUT_VARIABLE cases COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" cases "${cases}")
  list(REMOVE_ITEM cases "")
  set(${out_var} ${cases} PARENT_SCOPE)
endfunction()
