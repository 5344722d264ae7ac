#pragma once
// The start-up work of the transport units, before the main window: the MDF-e and CT-e library
// objects (which write their schemas), the CIOT library object, the REINF schemas, the unit-code list and the SOAP
// registrations; and their end.
namespace transport {

// A schema that cannot be written stops the start-up: the exception passes.
void run_start_up();
void run_shut_down();

}  // namespace transport
