# Batched compilation (-DSKRIB_UNITY=ON): each target's sources are compiled a few at a time in one
# compiler run, so the Qt, GoogleTest and JSON headers are parsed once per batch instead of once per
# file. The files below keep helpers of their own under names that another file of their target
# uses too, so they are compiled alone: `python3 scripts/unity_clashes.py` lists them (a clash it
# misses shows as a "redefinition" error in the batched build; add the file here).
if(NOT SKRIB_UNITY)
  return()
endif()

set(skrib_unity_alone
  app/data/ai/gemini_callback.cpp
  app/data/ai/gemini_connection.cpp
  app/data/ai/gemini_google_auth.cpp
  app/data/net/http_exchange.cpp
  app/data/net/id_token.cpp
  app/data/ports/card_audio.cpp
  app/data/office/office_import.cpp
  app/data/office/office_package.cpp
  app/data/store/atomic_file.cpp
  app/data/store/file_mascot_store.cpp
  app/data/store/pack_import.cpp
  app/data/transfer/image_download.cpp
  app/data/transfer/picked_file.cpp
  app/data/transfer/share_folder.cpp
  app/domain/ai_card_draft.cpp
  app/domain/ai_cards_project.cpp
  app/domain/ai_source_page.cpp
  app/domain/chat_gpt_card_request.cpp
  app/domain/document_file.cpp
  app/domain/json_text.cpp
  app/domain/library_category.cpp
  app/domain/library_organization.cpp
  app/domain/library_pack.cpp
  app/domain/library_pack_codec.cpp
  app/domain/safe_zip.cpp
  app/domain/skrib_archive_data.cpp
  app/domain/skrib_document.cpp
  app/domain/study_session.cpp
  app/domain/zip_writer.cpp
  app/ui/editor/side_editor.cpp
  app/ui/library/deck_cards.cpp
  app/ui/study/study_completion.cpp
  app/ui/study/study_completion_actions.cpp
  host/shell_integration.cpp
  tests/data/ai/gemini_cancel_test.cpp
  tests/data/ai/gemini_models_test.cpp
  tests/data/ai/gemini_transport_test.cpp
  tests/data/images/image_optimizer_test.cpp
  tests/data/images/image_reading_test.cpp
  tests/data/office/office_import_test.cpp
  tests/data/office/office_repeated_parts_test.cpp
  tests/data/store/library_store_concurrency_test.cpp
  tests/data/store/library_store_decks_test.cpp
  tests/data/store/library_store_faults_test.cpp
  tests/data/store/library_store_state_test.cpp
  tests/data/store/pack_import_test.cpp
  tests/data/transfer/document_transfer_import_test.cpp
  tests/data/transfer/share_folder_test.cpp
  tests/domain/document_copy_test.cpp
  tests/domain/document_reading_test.cpp
  tests/domain/document_revision_test.cpp
  tests/domain/json_limits_test.cpp
  tests/domain/library_organization_test.cpp
  tests/domain/library_pack_test.cpp
  tests/domain/pack_import_plan_test.cpp
  tests/domain/skrib_document_validation_test.cpp
  tests/host/media/async_operation_test.cpp
  tests/host/media/native_services_test.cpp
  tests/host/runtime_folder_test.cpp
  tests/host/single_instance_process_test.cpp
  tests/support/fake_gemini_service.cpp
  tests/ui/ai/ai_cards_controller_test.cpp
  tests/ui/ai/chat_gpt_panel_test.cpp
  tests/ui/editor/editor_controller_test.cpp
  tests/ui/editor/editor_page_test.cpp
  tests/ui/shell/message_bar_test.cpp
  tests/ui/study/study_completion_test.cpp
  tests/ui/study/study_page_test.cpp
)

# Only folders this configuration builds: tests/ and bench/ may be left out.
get_property(skrib_built_folders DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
foreach(file IN LISTS skrib_unity_alone)
  string(REGEX MATCH "^[^/]+" folder ${file})
  if(NOT ${CMAKE_SOURCE_DIR}/${folder} IN_LIST skrib_built_folders)
    continue()
  endif()
  set_source_files_properties(${CMAKE_SOURCE_DIR}/${file} DIRECTORY ${CMAKE_SOURCE_DIR}/${folder}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()
