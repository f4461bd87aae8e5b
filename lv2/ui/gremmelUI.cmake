# The plug-ins' UI, gremmel_ui.so: the plug-ins' window as an X11 UI, in a binary of its own so
# the DSP binary stays free of the toolkit. Included by lv2/CMakeLists.txt; builds into the
# bundle beside the DSP. Only lv2ui_descriptor is exported, so the engine code inside binds
# to itself and never to a copy the host process loaded with the DSP. Once loaded it stays
# (-z nodelete): the toolkit keeps process-wide state, its X connection and Xlib's handlers.
set(GREMMEL_UI_DIR ${CMAKE_CURRENT_LIST_DIR})
# The window's table of controls and their ports, which the window's tests read too.
add_library(gremmel_window_ports STATIC ${GREMMEL_UI_DIR}/WindowPorts.cpp)
target_include_directories(gremmel_window_ports PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(gremmel_window_ports PUBLIC gremmel_instrument)
set_target_properties(gremmel_window_ports PROPERTIES POSITION_INDEPENDENT_CODE ON)
add_library(gremmel_lv2_ui MODULE
  ${GREMMEL_UI_DIR}/gremmelUI.cpp ${GREMMEL_UI_DIR}/gremmelUIWindow.cpp ${GREMMEL_UI_DIR}/gremmelUIControls.cpp
  ${GREMMEL_UI_DIR}/PianoRoll.cpp ${GREMMEL_UI_DIR}/PatternPicture.cpp ${GREMMEL_UI_DIR}/ScaledLayout.cpp
  ${GREMMEL_UI_DIR}/WidgetDump.cpp
  ${GREMMEL_UI_DIR}/TriggerPulse.cpp ${GREMMEL_UI_DIR}/../shared/AtomReader.cpp)
set_target_properties(gremmel_lv2_ui PROPERTIES PREFIX "" OUTPUT_NAME gremmel_ui
  LIBRARY_OUTPUT_DIRECTORY ${GREMMEL_BUNDLE}
  LINK_DEPENDS ${GREMMEL_UI_DIR}/gremmel_ui.map)
target_link_libraries(gremmel_lv2_ui PRIVATE gremmel_window_ports gremmel_instrument gremmel_refusal ${FLTK_LIBRARY}
  ${X11_LIBRARIES})
target_link_options(gremmel_lv2_ui PRIVATE -Wl,--version-script=${GREMMEL_UI_DIR}/gremmel_ui.map
  -Wl,-z,nodelete -Wl,--no-undefined)
configure_file(${GREMMEL_UI_DIR}/../bundle/gremmel_ui.ttl ${GREMMEL_BUNDLE}/gremmel_ui.ttl COPYONLY)
