// The plug-in frame: work done when the module is attached to and detached
// from a process. The two exported functions are declared in sfplug/exports.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/registry.h"
#include "sfplug/exports.h"

class StreamProvider;

// Process attach: saves the instance handle, initialises the sound-file layer,
// builds the registry (AIFF/AIFC, Sun, IRCAM, NIST). Process detach: destroys
// the providers, empties the registry and releases every table and buffer of
// the sound-file library.
void module_process_attach(void* instance);
void module_process_detach();
// Process attach with another list of provider makers (tests use it to make
// a provider's allocation fail).
void module_process_attach_using(void* instance, const ProviderMaker* makers, std::size_t count);
// Module unload, after detach: releases the registry's storage.
void module_unload();

// The handle saved at attach (the dialog templates are found through it).
void* module_instance();
