--[[
  Lumivo export target for darktable.

  Adds "Lumivo enhance" to the export module's target storage list. Each
  exported photo is enhanced by lumivo-cli, the result is written next to the
  original as NAME_lumivo.EXT (NAME_lumivo_2.EXT, ... when that is taken; an
  existing file is never replaced), imported into darktable and grouped with
  the original. The exported intermediate file is removed.

  Install: copy this file to ~/.config/darktable/lua/contrib/lumivo.lua and
  add the line  require "contrib/lumivo"  to ~/.config/darktable/luarc (or
  start it from the script manager). The lumivo-cli command and its extra
  options (e.g. "--amount 30 --contrast") are set in darktable's preferences,
  Lua options.

  Choose an export format lumivo-cli writes (JPEG, PNG, TIFF, WebP, AVIF,
  HEIF or JPEG XL); TIFF with 16 bits keeps the most of the photo.
]]

local dt = require "darktable"

local PLUGIN = "lumivo"

-- Export formats whose files lumivo-cli both reads and writes, by extension.
local READ_AND_WRITTEN = {
  jpg = true, jpeg = true, png = true, tif = true, tiff = true,
  webp = true, avif = true, heic = true, heif = true, jxl = true,
}

dt.preferences.register(PLUGIN, "command", "string",
  "Lumivo: lumivo-cli command",
  "the lumivo-cli program, with its path when it is not on the PATH",
  "lumivo-cli")
dt.preferences.register(PLUGIN, "options", "string",
  "Lumivo: lumivo-cli options",
  "options added to every run, e.g. --amount 30 --contrast --settings look.plist",
  "")

-- `text` as one word of a POSIX shell command line.
local function shell_quote(text)
  return "'" .. string.gsub(text, "'", "'\\''") .. "'"
end

local function file_exists(path)
  local file = io.open(path, "rb")
  if file then
    file:close()
    return true
  end
  return false
end

local function split_extension(name)
  local stem, extension = string.match(name, "^(.*)%.([^./]+)$")
  if stem == nil or stem == "" then
    return name, ""
  end
  return stem, extension
end

-- The first free name NAME_lumivo.EXT, NAME_lumivo_2.EXT, ... in `folder`.
local function output_path(folder, original_name, extension)
  local stem = split_extension(original_name)
  local base = folder .. "/" .. stem .. "_lumivo"
  local candidate = base .. "." .. extension
  local copy = 2
  while file_exists(candidate) do
    candidate = base .. "_" .. copy .. "." .. extension
    copy = copy + 1
  end
  return candidate
end

local function enhance(storage, image, format, filename, number, total, high_quality, extra_data)
  local _, extension = split_extension(filename)
  local output = output_path(image.path, image.filename, string.lower(extension))
  local command = dt.preferences.read(PLUGIN, "command", "string")
  if command == nil or command == "" then
    command = "lumivo-cli"
  end
  local options = dt.preferences.read(PLUGIN, "options", "string") or ""
  local line = shell_quote(command) .. " " .. options .. " -o " .. shell_quote(output) ..
    " " .. shell_quote(filename)
  dt.print(string.format("Lumivo: enhancing %s (%d of %d)", image.filename, number, total))
  local status = dt.control.execute(line)
  os.remove(filename)
  if status ~= 0 or not file_exists(output) then
    dt.print_error("lumivo-cli failed (" .. tostring(status) .. "): " .. line)
    dt.print("Lumivo could not enhance " .. image.filename)
    return
  end
  local imported = dt.database.import(output)
  if imported == nil then
    dt.print("Lumivo: darktable could not import " .. output)
    return
  end
  imported:group_with(image)
end

local function supported(storage, format)
  return READ_AND_WRITTEN[string.lower(format.extension or "")] == true
end

dt.register_storage(PLUGIN, "Lumivo enhance", enhance, nil, supported)

-- For the script manager: what stopping this script undoes.
local script_data = {}
script_data.destroy = function()
  dt.destroy_storage(PLUGIN)
end
return script_data
