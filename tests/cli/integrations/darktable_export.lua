-- Runs the Lumivo export target as darktable's export module does: loads the
-- script, calls its storage's store function for exported files, and checks
-- what it did. Usage: lua5.4 darktable_export.lua SCRIPT LUMIVO_CLI FOLDER
-- FOLDER holds original.nef (the original) and exported.jpg (an export of it).
local script, cli, folder = arg[1], arg[2], arg[3]
local dt = require "darktable"
local data = dofile(script)

local function check(condition, message)
  if not condition then
    io.stderr:write("darktable export: " .. message .. "\n")
    for _, text in ipairs(dt.errors) do io.stderr:write("  error: " .. text .. "\n") end
    os.exit(1)
  end
end

local function exists(path)
  local file = io.open(path, "rb")
  if file then file:close() end
  return file ~= nil
end

local function copy(from, to)
  local input = assert(io.open(from, "rb"))
  local output = assert(io.open(to, "wb"))
  output:write(input:read("a"))
  input:close()
  output:close()
end

local storage = dt.storages["lumivo"]
check(storage ~= nil, "no storage registered")
check(storage.name == "Lumivo enhance", "the storage is named " .. tostring(storage.name))
check(storage.supported(storage, { extension = "jpg" }), "JPEG export refused")
check(storage.supported(storage, { extension = "tif" }), "TIFF export refused")
check(not storage.supported(storage, { extension = "exr" }), "OpenEXR export accepted")
dt.preferences.write("lumivo", "command", "string", cli)

local original = dt.new_image(folder .. "/original.nef")
local exports = { folder .. "/export 1.jpg", folder .. "/export 2.jpg" }
for number, exported in ipairs(exports) do
  copy(folder .. "/exported.jpg", exported)
  storage.store(storage, original, { extension = "jpg" }, exported, number, #exports, true, {})
  check(not exists(exported), "the exported file " .. exported .. " was left behind")
end
-- Two exports of one photo: two results, the second under the next free name.
local expected = { folder .. "/original_lumivo.jpg", folder .. "/original_lumivo_2.jpg" }
check(#dt.imported == 2, "imported " .. #dt.imported .. " files, not 2")
for i, path in ipairs(expected) do
  check(dt.imported[i] == path, "imported " .. tostring(dt.imported[i]) .. ", not " .. path)
  check(exists(path), path .. " was not written")
  check(dt.grouped[i].leader == original, "result " .. i .. " is not grouped with the original")
  check(dt.grouped[i].image.filename == string.match(path, "[^/]+$"), "wrong image grouped")
end

-- A file lumivo-cli cannot read: told, nothing imported, nothing left.
local broken = folder .. "/broken.jpg"
local file = assert(io.open(broken, "wb"))
file:write("not a photo")
file:close()
storage.store(storage, original, { extension = "jpg" }, broken, 1, 1, true, {})
check(#dt.imported == 2, "a failed enhancement was imported")
check(#dt.errors == 1, "the failure was not reported")
check(not exists(folder .. "/original_lumivo_3.jpg"), "a failed enhancement left a file")

data.destroy()
check(dt.destroyed[1] == "lumivo", "stopping the script does not remove the storage")
print("darktable export: ok")
