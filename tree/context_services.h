#pragma once
// Installs the tree's services for the layers below it
// (core::ContextServices): placeholder expansion, the selection context of
// a given record, and the main window's lock of the configuration library.
namespace vx::tree {

void InstallContextServices();

}  // namespace vx::tree
