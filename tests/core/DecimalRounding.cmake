fondalia_add_test(tst_decimalrounding SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_decimalrounding.cpp LIBS fondalia_rounding LABELS core)
