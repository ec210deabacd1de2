# Cursor tests: queries, criteria, cursor moves, editing, data control.
velmora_test(tst_criteria ${CMAKE_CURRENT_LIST_DIR}/tst_criteria.cpp)
velmora_test(tst_querydef ${CMAKE_CURRENT_LIST_DIR}/tst_querydef.cpp)
velmora_test(tst_recordset ${CMAKE_CURRENT_LIST_DIR}/tst_recordset.cpp ${CMAKE_CURRENT_LIST_DIR}/LockHolder.h)
velmora_test(tst_datacontrol ${CMAKE_CURRENT_LIST_DIR}/tst_datacontrol.cpp)

# Edit against a lock held by another process: the storage tests' lock holder.
add_dependencies(tst_recordset storage_lockholder)
target_compile_definitions(tst_recordset PRIVATE LOCKHOLDER="$<TARGET_FILE:storage_lockholder>")
