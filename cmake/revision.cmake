# Writes OUT from TEMPLATE with VERSION and the git revision of SOURCE_DIR (empty outside a git
# checkout). Runs at every build; the file is rewritten only when its text changes, so an unchanged
# revision rebuilds nothing.
execute_process(COMMAND git -C "${SOURCE_DIR}" describe --always --dirty --abbrev=10 --exclude=*
                OUTPUT_VARIABLE REVISION OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed ERROR_QUIET)
if(failed OR NOT REVISION MATCHES "^[0-9a-f]+(-dirty)?$")
  set(REVISION "")
endif()
configure_file("${TEMPLATE}" "${OUT}" @ONLY)
