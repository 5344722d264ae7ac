#pragma once
// The start-up work of every unit the integrator carries, in dependency order, and the work
// done at the end of the program in the opposite order.
namespace varnel {

void run_start_up();
void run_shut_down();

}  // namespace varnel
