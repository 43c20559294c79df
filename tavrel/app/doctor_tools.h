#pragma once
// The main window's button of the doctor.
namespace tavrel {

class Principale;

// Connects Pul_Doctor: each click shows a new doctor window modal.
void InstallDoctorTools(Principale& window);

} // namespace tavrel
