# Record locks and table-type record sets, on files and on the test server.

# A second process for the lock tests (and the repair's): holds locks on
# command from stdin.
add_executable(storage_lockholder ${CMAKE_CURRENT_LIST_DIR}/lockholder.cpp)
target_link_libraries(storage_lockholder PRIVATE velmora_repair velmora_serverstorage)
set_target_properties(storage_lockholder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

foreach(t tst_locks tst_tablerecordset)
    velmora_test(${t} ${CMAKE_CURRENT_LIST_DIR}/${t}.cpp ${CMAKE_CURRENT_LIST_DIR}/LockHolder.h)
    add_dependencies(${t} storage_lockholder)
    target_compile_definitions(${t} PRIVATE LOCKHOLDER="$<TARGET_FILE:storage_lockholder>")
endforeach()
