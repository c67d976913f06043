// A bare run for the service tests: a ScriptedHost, a Pc of a chosen adapter kind and the services
// over it, with helpers to fill and read cells in 1-based rows and columns.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "host/scripted_host.h"
#include "platform/pc.h"
#include "services/services.h"
#include "support/temp_folder.h"

namespace corvane::testing {

struct ServicesRun {
  explicit ServicesRun(AdapterKind kind = AdapterKind::VgaColour, HostCaps caps = {.colour = true, .mouse = true})
      : host(caps), pc(host, PcOptions{.adapter = kind}), services(pc) {}

  ScriptedHost host;
  Pc pc;
  Services services;
  Screen& screen() { return services.screen; }
  Devices& devices() { return services.devices; }

  // A last script item far in the future, so that polls find no input yet instead of the end of
  // the script.
  void KeepScriptOpen() { host.After(ScriptedHost::kFarOffMs).Check([](const Frame&) {}); }
  // Hands the script items due now (up to 64 of them) to the devices.
  void DeliverDue() {
    for (int i = 0; i < 64; ++i) pc.Pump(0);
  }

  // Cells in the services' coordinates: rows and columns from 1.
  Cell At(int row, int col, int page = 0) const { return pc.video.Get(page, row - 1, col - 1); }
  void Put(int row, int col, Cell cell, int page = 0) { pc.video.Set(page, row - 1, col - 1, cell); }
  char CharAt(int row, int col, int page = 0) const { return static_cast<char>(CellChar(At(row, col, page))); }
  int AttrAt(int row, int col, int page = 0) const { return CellAttr(At(row, col, page)); }
  // The characters of columns left .. right of a row.
  std::string Text(int row, int left, int right, int page = 0) const {
    std::string s;
    for (int c = left; c <= right; ++c) s += CharAt(row, c, page);
    return s;
  }
  // Every cell of a page gets character ch and attribute attr.
  void Fill(std::uint8_t ch, std::uint8_t attr, int page = 0) { pc.video.PageCells(page).fill(MakeCell(ch, attr)); }
};


}  // namespace corvane::testing
