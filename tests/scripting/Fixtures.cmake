# The scripting tests share the data folder's "scripts" folder, "macros.ini" and "tools.ini" with every other test
# program running at the same time: their cases take turns.
foreach(source LuaConsole LuaEvents LuaHost LuaModule LuaWatch EditorObject ScriptsMenu Macros PluginScripts Tools ToolsMenu)
  set(ORVANE_TEST_PROPERTIES_scripting_${source}_test RESOURCE_LOCK orvane_scripts_data)
endforeach()

# Fixtures of the scripting tests that run natively: Scintilla's own Face.py lists the functions,
# getters and setters of the interface description the editor object's table is generated from.
find_program(ORVANE_PYTHON3 NAMES python3)
if(NOT ORVANE_PYTHON3)
  message(WARNING "python3 is missing: the Scintilla table's reference test will fail")
  return()
endif()
add_test(NAME fixtures.sciapi_reference
         COMMAND ${ORVANE_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/sciapi_reference.py ${ORVANE_SCINTILLA_FACE_PY}
                 ${ORVANE_SCINTILLA_IFACE} ${CMAKE_BINARY_DIR}/tests/sciapi_reference.txt)
set_tests_properties(fixtures.sciapi_reference PROPERTIES FIXTURES_SETUP sciapi_reference TIMEOUT 60)
set(ORVANE_TEST_PROPERTIES_scripting_SciApi_test FIXTURES_REQUIRED sciapi_reference)
