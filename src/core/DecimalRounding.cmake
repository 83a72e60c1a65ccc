add_library(fondalia_rounding STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DecimalRounding.cpp ${CMAKE_CURRENT_LIST_DIR}/DecimalRounding.h)
target_include_directories(fondalia_rounding PUBLIC ${CMAKE_CURRENT_LIST_DIR})
