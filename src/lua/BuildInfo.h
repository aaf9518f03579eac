/*
 * Declares the accessors for the build date and time stamp texts.
 */
#pragma once
const char* BuildDate();
const char* BuildTime();
