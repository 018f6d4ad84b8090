# Runs a program and checks its exit code and that its output holds every expected pattern.
# -DCOMMAND=<;-list> -DEXPECT_EXIT=<code> -DPATTERNS=<;-list of regexes>
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
if(NOT code EQUAL EXPECT_EXIT)
  message(FATAL_ERROR "exit code ${code}, expected ${EXPECT_EXIT}\n${all}")
endif()
foreach(p IN LISTS PATTERNS)
  if(NOT all MATCHES "${p}")
    message(FATAL_ERROR "output lacks /${p}/\n${all}")
  endif()
endforeach()
