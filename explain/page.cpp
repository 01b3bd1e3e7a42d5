// The HTML page: everything of one run on one self-contained page (no file or script it
// loads), so it can be mailed or opened from a folder as it is.
#include "explain/explain.hpp"

namespace zoip::explain {

namespace {

// Builds the page as one string: the problem, the tree, the table, the result and the glossary,
// with the style and the script written into it. Text from outside passes through escaped, which
// replaces the characters HTML reads as markup; the picture and the fixed fragments go in as they
// are. html_page sets the order of the sections and calls table_html for the iterations. The parts
// meet through ids and class names: the script pairs row "linha-K" with tree node "no-K" and marks
// both with the class "atual", which the style colours. Renaming one of these means changing each
// place that uses it.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // One pass over the input, so the "&" of an entity just written is not escaped again:
        // "a<b" becomes "a&lt;b". Single quotes pass unchanged, so the result suits element text
        // and attributes in double quotes.
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// "incumbent" is set by table_html and "atual" by the script, while "g.node" matches groups inside
// the picture. For print, the buttons and the step panel disappear and the tree gets a landscape
// page of its own. The "!important" there is needed because the script's zoom writes the width and
// height into the svg's own style attribute, which would otherwise win over this sheet.
const char* const style = R"css(<style>
body { font-family: Helvetica, Arial, sans-serif; margin: 1.5em; color: #222; }
h1 { font-size: 1.4em; } h2 { font-size: 1.15em; margin-top: 1.6em; }
pre { background: #f6f6f6; padding: 0.6em 1em; display: inline-block; }
.stage { display: flex; gap: 0.8em; align-items: flex-start; }
.tree { overflow: auto; border: 1px solid #ddd; padding: 0.5em; height: 70vh; cursor: grab;
        flex: 1; min-width: 0; }
.table-box { overflow: auto; max-height: 45vh; border: 1px solid #ddd; }
.tree svg { display: block; }
table { border-collapse: collapse; font-size: 0.9em; }
th, td { border: 1px solid #ccc; padding: 0.2em 0.5em; text-align: left; vertical-align: top;
         white-space: nowrap; }
td.number { text-align: right; }
tr.incumbent td { font-weight: bold; background: #eef7ec; }
tr.atual td { background: #dbe7ff; outline: 2px solid #1f4fbf; }
g.node.atual polygon, g.node.atual path, g.node.atual ellipse { stroke: #1f4fbf; stroke-width: 6; }
g.node.atual text { font-weight: bold; }
g.node { cursor: pointer; }
.controls { position: sticky; top: 0; background: #fff; padding: 0.4em 0; z-index: 2;
            border-bottom: 1px solid #ddd; }
.controls button { font-size: 1em; margin-right: 0.3em; }
#passo { border: 2px solid #1f4fbf; padding: 0.4em 0.8em; width: 24em; height: 70vh;
         overflow: auto; box-sizing: border-box; }
#passo dt { font-weight: bold; margin-top: 0.4em; }
#passo dd { margin-left: 1em; white-space: normal; }
.glossary dt { font-weight: bold; } .glossary dd { margin: 0 0 0.3em 1.5em; }
@page { size: A4; margin: 12mm; }
@page paisagem { size: A4 landscape; margin: 8mm; }
@media print {
  body { margin: 0; font-size: 9pt; }
  .controls, #passo { display: none; }
  .stage { display: block; }
  .table-box { overflow: visible; max-height: none; border: none; }
  #secao-arvore { page: paisagem; break-before: page; break-after: page; }
  #secao-arvore h2 { margin: 0 0 2mm 0; }
  .tree { overflow: visible; border: none; padding: 0; height: auto; }
  .tree svg { width: 100% !important; height: auto !important; max-height: 180mm; }
  table { font-size: 7pt; }
  tr.atual td { background: none; outline: none; }
  g.node.atual polygon, g.node.atual path { stroke-width: 1; }
}
</style>
)css";

// The stepping: one node at a time, forward and back, by keys, buttons or a click on the
// tree; the address fragment #no=K names the node shown, so a step can be linked.
const char* const script = R"js(<script>
(function () {
  var rows = Array.prototype.slice.call(document.querySelectorAll('#iteracoes tr[id]'));
  var titles = Array.prototype.map.call(document.querySelectorAll('#iteracoes th'),
                                        function (th) { return th.textContent; });
  var box = document.getElementById('arvore');
  var svg = box ? box.querySelector('svg') : null;
  var scale = 1, natural = 0;
  var current = 0;
  if (svg) {
    var view = svg.viewBox && svg.viewBox.baseVal;
    natural = view && view.width ? view.width : svg.getBBox().width;
    svg.removeAttribute('height');
  }
  function zoom(to) {
    if (!svg) return;
    scale = Math.max(0.05, Math.min(to, 4));
    svg.style.width = (natural * scale) + 'px';
    svg.style.height = 'auto';
    document.getElementById('escala').textContent = Math.round(scale * 100) + '%';
  }
  function fit() {
    if (!svg) return;
    var width = box.clientWidth - 16;
    zoom(natural > width ? width / natural : 1);
  }
  function centre(node) {
    var b = box.getBoundingClientRect(), r = node.getBoundingClientRect();
    box.scrollLeft += r.left + r.width / 2 - (b.left + b.width / 2);
    box.scrollTop += r.top + r.height / 2 - (b.top + b.height / 2);
  }
  function show(k, keep_hash) {
    if (rows.length === 0) return;
    k = Math.max(0, Math.min(k, rows.length - 1));
    var old = document.querySelectorAll('.atual');
    for (var i = 0; i < old.length; ++i) old[i].classList.remove('atual');
    current = k;
    var row = rows[k];
    var number = row.id.replace('linha-', '');
    row.classList.add('atual');
    var node = document.getElementById('no-' + number);
    if (node) { node.classList.add('atual'); centre(node); }
    var cells = row.querySelectorAll('td');
    var list = '';
    for (var c = 1; c < cells.length; ++c)
      list += '<dt>' + titles[c] + '</dt><dd>' + cells[c].innerHTML + '</dd>';
    document.getElementById('passo').innerHTML =
      '<b>no ' + number + '</b> (' + (k + 1) + ' de ' + rows.length + ')<dl>' + list + '</dl>';
    document.getElementById('posicao').textContent = 'no ' + number + ' de ' + rows.length;
    var table = document.getElementById('caixa-tabela');
    var t = table.getBoundingClientRect(), r = row.getBoundingClientRect();
    if (r.top < t.top + 30 || r.bottom > t.bottom)
      table.scrollTop += r.top - t.top - t.height / 3;
    if (!keep_hash) history.replaceState(null, '', '#no=' + number);
  }
  function from_hash() {
    var m = /^#no=(\d+)$/.exec(location.hash);
    if (!m) return 0;
    for (var k = 0; k < rows.length; ++k)
      if (rows[k].id === 'linha-' + m[1]) return k;
    return 0;
  }
  window.zoipPasso = { show: show, current: function () { return current; }, zoom: zoom, fit: fit };
  document.getElementById('inicio').onclick = function () { show(0); };
  document.getElementById('anterior').onclick = function () { show(current - 1); };
  document.getElementById('proximo').onclick = function () { show(current + 1); };
  document.getElementById('fim').onclick = function () { show(rows.length - 1); };
  document.getElementById('ajustar').onclick = fit;
  document.getElementById('maior').onclick = function () { zoom(scale * 1.25); };
  document.getElementById('menor').onclick = function () { zoom(scale / 1.25); };
  document.getElementById('real').onclick = function () { zoom(1); };
  document.addEventListener('keydown', function (e) {
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    var keys = { ArrowRight: 1, ArrowDown: 1, PageDown: 1, ' ': 1, n: 1,
                 ArrowLeft: -1, ArrowUp: -1, PageUp: -1, p: -1 };
    if (e.key in keys) { show(current + keys[e.key]); e.preventDefault(); }
    else if (e.key === 'Home') { show(0); e.preventDefault(); }
    else if (e.key === 'End') { show(rows.length - 1); e.preventDefault(); }
    else if (e.key === '+') zoom(scale * 1.25);
    else if (e.key === '-') zoom(scale / 1.25);
  });
  window.addEventListener('hashchange', function () { show(from_hash(), true); });
  if (svg) {
    Array.prototype.forEach.call(svg.querySelectorAll('g.node.tree'), function (g) {
      g.addEventListener('click', function () {
        var n = g.id.replace('no-', '');
        for (var k = 0; k < rows.length; ++k) if (rows[k].id === 'linha-' + n) show(k);
      });
    });
    var drag = null;
    box.addEventListener('mousedown', function (e) {
      drag = { x: e.clientX, y: e.clientY, left: box.scrollLeft, top: box.scrollTop };
    });
    window.addEventListener('mouseup', function () { drag = null; });
    window.addEventListener('mousemove', function (e) {
      if (!drag) return;
      box.scrollLeft = drag.left - (e.clientX - drag.x);
      box.scrollTop = drag.top - (e.clientY - drag.y);
    });
  }
  // Opens fitted to the width while the text stays legible; a wider tree opens at a legible
  // size, scrolled to the node shown ("ajustar a largura" still fits it whole).
  if (svg) {
    var width = box.clientWidth - 16;
    zoom(natural > width ? Math.max(width / natural, 0.6) : 1);
  }
  show(from_hash(), location.hash === '');
  if (location.hash !== '') document.getElementById('secao-arvore').scrollIntoView();
})();
</script>
)js";

// The script looks up each button and both spans by id without testing for null, so an id missing
// here would stop it. The buttons need no disabling at the ends, because the script's show
// function clamps the row index to the first and last row. The labels are already escaped, so this
// fragment is inserted raw.
const char* const controls = R"html(<div class="controls">
<button id="inicio" title="primeiro no (Home)">|&lt; inicio</button>
<button id="anterior" title="no anterior (seta para a esquerda)">&lt; anterior</button>
<button id="proximo" title="proximo no (seta para a direita)">proximo &gt;</button>
<button id="fim" title="ultimo no (End)">fim &gt;|</button>
<span id="posicao"></span> &nbsp;
<button id="ajustar" title="a arvore inteira na largura">ajustar a largura</button>
<button id="menor" title="menos zoom (-)">-</button>
<button id="maior" title="mais zoom (+)">+</button>
<button id="real" title="tamanho real">100%</button> <span id="escala"></span>
<span> &nbsp;teclas: setas, Home, End, + e -; clique num no para ir a ele; arraste para mover</span>
</div>
)html";

// One row per kept node, in the order evaluated, then a note on the nodes past the cap.
std::string table_html(const Recording& recording) {
    // The script finds the table by this id and reads its th texts as labels for the step panel.
    // The heading row has no id, which keeps it out of the rows that are stepped through.
    std::string html = "<table id=\"iteracoes\">\n<tr>";
    for (const std::string& title : column_titles())
        html += std::string("<th>") + escaped(title) + "</th>";
    html += "</tr>\n";
    for (int k = 0; k < static_cast<int>(recording.nodes.size()); ++k) {
        // The script pairs cell c with heading c, so row_cells and column_titles must agree in
        // order and length.
        const std::vector<std::string> cells = row_cells(recording, k);
        // The id carries the node's number, which starts at 1, not the index k. A click on tree
        // node "no-7" and the address fragment "#no=7" both lead to "linha-7"; a fragment whose
        // row is not in the table falls back to the first row.
        html += std::string("<tr id=\"linha-") + std::to_string(recording.nodes[k].number) + "\"" +
                (recording.nodes[k].is_new_incumbent ? " class=\"incumbent\">" : ">");
        // The indexes aligned right are those of number, depth, z and slacks in the order declared
        // for row_cells; a change of columns must be followed here.
        for (std::size_t c = 0; c < cells.size(); ++c)
            html += (c == 0 || c == 1 || c == 4 || c == 5 ? "<td class=\"number\">" : "<td>") +
                    escaped(cells[c]) + "</td>";
        html += "</tr>\n";
    }
    html += "</table>\n";
    // The kept nodes are the first ones evaluated, so those left out form one unbroken range. With
    // 1200 evaluated and 500 kept, left is 700 and the note names nodes 501 to 1200.
    const long long left = recording.evaluated - static_cast<long long>(recording.nodes.size());
    if (left > 0)
        html += std::string("<p>") + std::to_string(left) + " linhas deixadas de fora (nos " +
                std::to_string(recording.nodes.size() + 1) + " a " +
                std::to_string(recording.evaluated) + "); --max-nodes N mostra mais.</p>\n";
    return html;
}

} // namespace

// echo and result are plain text and are escaped here. svg is markup and is not; an empty one
// gives a page with a note in place of the picture, and stepping through the table still works
// because the script tests for a missing svg.
std::string html_page(const std::string& title, const std::string& echo, const std::string& svg,
                      const Recording& recording, const std::string& result) {
    std::string html = "<!DOCTYPE html>\n<html lang=\"pt\">\n<head>\n<meta charset=\"utf-8\">\n";
    html += std::string("<title>") + escaped(title) + "</title>\n" + style + "</head>\n<body>\n";
    html += std::string("<h1>") + escaped(title) + "</h1>\n<pre id=\"forma-normal\">";
    // The enclosing pre keeps line breaks, so a newline per line is enough; the result lines
    // further down sit in a paragraph and need br instead.
    for (const std::string& line : summary_lines(recording))
        html += escaped(line) + "\n";
    html += std::string("</pre>\n<h2>Problema como lido</h2>\n<pre>") + escaped(echo) + "</pre>\n";
    // The print rules put this section on its own page by its id, and the script scrolls to it
    // when the address names a node.
    html += "<section id=\"secao-arvore\">\n<h2>Arvore</h2>\n";
    html += controls;
    // The scrolling box the script drags, zooms and centres. It opens fitted to the width, but not
    // below 60%: a picture 2000 wide in a box of 1016 has 1000 to use, which gives 0.5, raised to
    // 0.6. The fit button goes down to the 0.5.
    html += "<div class=\"stage\">\n<div class=\"tree\" id=\"arvore\">\n";
    // Graphviz writes an XML declaration and a DOCTYPE before the root element. They have no place
    // inside an HTML body, so the text is taken from the svg tag on.
    const std::size_t start = svg.find("<svg");
    if (start == std::string::npos)
        html += "<p>Sem desenho: o Graphviz (dot) nao esta instalado (pacote graphviz do "
                "Debian).</p>\n";
    else
        html += svg.substr(start);
    // The aside stays empty until the script fills it with the cells of the current row.
    // "caixa-tabela" is the box whose scroll position the script moves to keep that row in view,
    // so the table must stay inside it.
    html += std::string("</div>\n<aside id=\"passo\"></aside>\n</div>\n</section>\n") +
            "<h2>Iteracoes</h2>\n<div class=\"table-box\" id=\"caixa-tabela\">\n" +
            table_html(recording) + "</div>\n";
    html += "<h2>Resultado</h2>\n<p>";
    for (const std::string& line : result_lines(recording))
        html += escaped(line) + "<br>\n";
    html += std::string("</p>\n<pre id=\"resultado\">") + escaped(result) + "</pre>\n";
    html += "<h2>Glossario</h2>\n<dl class=\"glossary\">\n";
    for (const std::string& line : glossary_lines()) {
        // Splits at the first ": ", so a meaning may contain another one. Each glossary line must
        // have the separator: colon + 2 skips its two characters and counts on it having been
        // found.
        const std::size_t colon = line.find(": ");
        html += "<dt>" + escaped(line.substr(0, colon)) + "</dt><dd>" +
                escaped(line.substr(colon + 2)) + "</dd>\n";
    }
    html += "</dl>\n";
    // The script runs as soon as it is read and looks up the table, the buttons and the tree at
    // once, so it has to come after them. Placed in the head, it would find none of them.
    return html + script + "</body>\n</html>\n";
}

} // namespace zoip::explain
