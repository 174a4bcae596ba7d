# Runs the game headless for a few seconds (long enough for a sanitizer build on a
# loaded machine to reach its first frame), ends it the way a desktop session would
# (SIGTERM), and checks that it shut down cleanly and kept its last frame as a PNG.
# Inputs: GAME (executable), WORK_DIR (scratch folder), WIDTH and HEIGHT (expected frame size).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(png ${WORK_DIR}/last-frame.png)
# A relative name, as tools/play.sh gives it: start-up changes the current folder.
execute_process(
  WORKING_DIRECTORY ${WORK_DIR}
  COMMAND ${CMAKE_COMMAND} -E env LUME_HEADLESS=1 LUME_HEADLESS_PNG=last-frame.png
          XDG_DATA_HOME=${WORK_DIR}/data XDG_CONFIG_HOME=${WORK_DIR}/config XDG_RUNTIME_DIR=${WORK_DIR}
          timeout -s TERM 8 ${GAME}
  RESULT_VARIABLE status
  ERROR_VARIABLE output)
# timeout answers 124 when it had to send the signal; the game itself must have exited on it.
if(NOT status EQUAL 124)
  message(FATAL_ERROR "the game ended with ${status} instead of shutting down on SIGTERM:\n${output}")
endif()
if(NOT output MATCHES "lume: wrote ")
  message(FATAL_ERROR "the game did not name the picture it wrote:\n${output}")
endif()
if(NOT EXISTS ${png})
  message(FATAL_ERROR "no picture at ${png}:\n${output}")
endif()
# The PNG header keeps width and height as big-endian words at offset 16.
file(READ ${png} header OFFSET 16 LIMIT 8 HEX)
string(SUBSTRING ${header} 0 8 widthHex)
string(SUBSTRING ${header} 8 8 heightHex)
math(EXPR width "0x${widthHex}")
math(EXPR height "0x${heightHex}")
if(NOT width EQUAL WIDTH OR NOT height EQUAL HEIGHT)
  message(FATAL_ERROR "the picture is ${width}x${height}, expected ${WIDTH}x${HEIGHT}")
endif()
