-- A stand-in for the "darktable" Lua module: the calls the Lumivo export
-- target makes, recorded, with commands really run through the shell.
local darktable = {
  storages = {},
  preferences_store = {},
  printed = {},
  errors = {},
  imported = {},
  grouped = {},
  destroyed = {},
}

darktable.preferences = {
  register = function(script, name, kind, label, tooltip, default)
    darktable.preferences_store[script .. "/" .. name] = default
  end,
  read = function(script, name, kind)
    return darktable.preferences_store[script .. "/" .. name]
  end,
  write = function(script, name, kind, value)
    darktable.preferences_store[script .. "/" .. name] = value
  end,
}

function darktable.register_storage(plugin, name, store, finalize, supported, initialize, widget)
  darktable.storages[plugin] = {
    name = name, store = store, finalize = finalize, supported = supported,
  }
end

function darktable.destroy_storage(plugin)
  darktable.destroyed[#darktable.destroyed + 1] = plugin
end

function darktable.print(text) darktable.printed[#darktable.printed + 1] = text end
function darktable.print_error(text) darktable.errors[#darktable.errors + 1] = text end

darktable.control = {
  -- darktable runs the line with the shell and returns its exit status.
  execute = function(line)
    local ok, how, code = os.execute(line)
    return code
  end,
}

-- An image as darktable hands it over: its folder and file name.
function darktable.new_image(path)
  local folder, name = string.match(path, "^(.*)/([^/]+)$")
  local image = { path = folder, filename = name }
  function image.group_with(self, leader)
    darktable.grouped[#darktable.grouped + 1] = { image = self, leader = leader }
  end
  return image
end

darktable.database = {
  import = function(path)
    darktable.imported[#darktable.imported + 1] = path
    return darktable.new_image(path)
  end,
}

return darktable
