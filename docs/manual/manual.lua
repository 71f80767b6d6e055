-- Pandoc filter for the PDF manual (scripts/build-manual.sh). Paths are relative to
-- the folder pandoc runs in, the build's staging folder, laid out like docs/.

local function exists (path)
  local file = io.open (path, 'rb')
  if file then
    file:close ()
    return true
  end
  return false
end

local function isFigure (block)
  return block.t == 'Para' and #block.content == 1 and block.content[1].t == 'Image'
end

-- A figure whose picture is missing is left out, so that the manual still builds
-- while a screenshot is yet to be made; the build says which one.
local function dropMissingFigures (blocks)
  local kept = pandoc.List ()
  for _, block in ipairs (blocks) do
    if isFigure (block) and not exists (block.content[1].src) then
      io.stderr:write ('build-manual: docs/' .. block.content[1].src
                       .. ' is missing; the PDF goes without that figure\n')
    else
      kept:insert (block)
    end
  end
  return kept
end

-- A paragraph that introduces a listing ("... it reads:") stays on the page of the
-- listing.
local function keepIntroductionsWithListings (blocks)
  local result = pandoc.List ()
  local i = 1
  while i <= #blocks do
    local block, following = blocks[i], blocks[i + 1]
    if block.t == 'Para' and following and following.t == 'CodeBlock' then
      result:insert (pandoc.Div ({ block, following }, pandoc.Attr ('', { 'keep-together' })))
      i = i + 2
    else
      result:insert (block)
      i = i + 1
    end
  end
  return result
end

function Pandoc (doc)
  doc.blocks = keepIntroductionsWithListings (dropMissingFigures (doc.blocks))
  return doc
end
