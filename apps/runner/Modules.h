#pragma once
// Registers the component types of every module the runner ships.
void RegisterAllComponents();
