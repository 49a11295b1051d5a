// The precompiled header shared by every Qt target (see PictavoCompiler.cmake).
#pragma once

#include "pictavo_bench_pch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
