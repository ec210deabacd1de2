# Storage tests: opening, errors, repair, locks, label table.

# A second process for the lock tests: holds locks on command from stdin.
add_executable(storage_lockholder ${CMAKE_CURRENT_LIST_DIR}/lockholder.cpp)
target_link_libraries(storage_lockholder PRIVATE velmora_repair velmora_serverstorage)
set_target_properties(storage_lockholder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

velmora_test(tst_database ${CMAKE_CURRENT_LIST_DIR}/tst_database.cpp)

foreach(t tst_locks tst_tablerecordset tst_repair)
    velmora_test(${t} ${CMAKE_CURRENT_LIST_DIR}/${t}.cpp ${CMAKE_CURRENT_LIST_DIR}/LockHolder.h)
    add_dependencies(${t} storage_lockholder)
    target_compile_definitions(${t} PRIVATE LOCKHOLDER="$<TARGET_FILE:storage_lockholder>")
endforeach()

# Compaction of damaged files, among them the shipped database cut short.
velmora_test(tst_salvage ${CMAKE_CURRENT_LIST_DIR}/tst_salvage.cpp LIBS velmora_shippeddb)
