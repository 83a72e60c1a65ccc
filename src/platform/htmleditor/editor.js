// The editor's side in the page. It runs in a world of its own: the edited document's scripts are off
// and cannot reach it. After qwebchannel.js; reports the caret to the host object "host".
(function () {
    'use strict';

    var host = null;
    var BlockDisplays = ['block', 'list-item', 'table', 'table-cell', 'table-row', 'table-caption', 'flow-root',
                         'flex', 'grid'];

    function body() { return document.body; }

    function inBody(node) {
        return node !== null && node !== body() && body().contains(node);
    }

    function caretElement() {
        var selection = document.getSelection();
        if (!selection || selection.rangeCount === 0 || !body().contains(selection.anchorNode))
            return null;
        var node = selection.anchorNode;
        return node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
    }

    function isBlock(element) {
        return BlockDisplays.indexOf(getComputedStyle(element).display) >= 0;
    }

    // The nearest block around the caret and each enclosing element outward, inside the body.
    function enclosingElements(element) {
        var list = [];
        var node = element;
        while (node && node !== body() && !isBlock(node))
            node = node.parentElement;
        for (; node && inBody(node); node = node.parentElement)
            list.push(node);
        return list;
    }

    function firstFamily(text) {
        return (text || '').split(',')[0].trim().replace(/^["']|["']$/g, '');
    }

    // The family written on the text itself (style or font face), not inherited from the page.
    function explicitFamily(element) {
        for (var node = element; node && inBody(node); node = node.parentElement) {
            if (node.style && node.style.fontFamily)
                return firstFamily(node.style.fontFamily);
            if (node.nodeName === 'FONT' && node.getAttribute('face'))
                return firstFamily(node.getAttribute('face'));
        }
        return '';
    }

    function rgba(text) {
        var parts = (text || '').match(/[\d.]+/g) || [];
        return [Number(parts[0] || 0), Number(parts[1] || 0), Number(parts[2] || 0),
                parts.length > 3 ? Number(parts[3]) : 1];
    }

    // The first background that is not transparent, from the caret outward; white when none.
    function background(element) {
        for (var node = element; node && node.nodeType === Node.ELEMENT_NODE; node = node.parentElement) {
            var colour = rgba(getComputedStyle(node).backgroundColor);
            if (colour[3] > 0)
                return colour;
        }
        return [255, 255, 255, 1];
    }

    var StateCommands = ['bold', 'italic', 'underline', 'strikeThrough', 'justifyLeft', 'justifyCenter',
                         'justifyRight', 'insertOrderedList', 'insertUnorderedList'];

    function report() {
        if (!host)
            return;
        var element = caretElement();
        var state = {element: element !== null};
        if (element) {
            var style = getComputedStyle(element);
            state.fontName = explicitFamily(element);
            state.family = firstFamily(style.fontFamily);
            state.fontSize = parseFloat(style.fontSize);
            state.color = rgba(style.color);
            state.background = background(element);
            state.tags = enclosingElements(element).map(function (e) { return e.localName; });
            state.commands = StateCommands.filter(function (c) { return document.queryCommandState(c); });
        }
        host.report(state);
    }

    // Content always lies in blocks, so that a style given to the block at the caret stays in the HTML.
    function ensureParagraph() {
        if (!body().firstElementChild && body().textContent.trim() === '')
            body().innerHTML = '<p><br></p>';
    }

    function ensureCaret() {
        if (caretElement())
            return;
        ensureParagraph();
        var range = document.createRange();
        range.selectNodeContents(body().lastElementChild || body());
        range.collapse(false);
        document.getSelection().removeAllRanges();
        document.getSelection().addRange(range);
    }

    function selectNodes(first, last) {
        if (!first)
            return;
        var range = document.createRange();
        range.setStartBefore(first);
        range.setEndAfter(last);
        document.getSelection().removeAllRanges();
        document.getSelection().addRange(range);
    }

    // A style for the selection, or for the block at the caret when nothing is selected.
    function applyStyle(property, value, styleRange) {
        ensureCaret();
        var selection = document.getSelection();
        if (selection.isCollapsed) {
            var block = enclosingElements(caretElement())[0];
            if (block)
                block.style[property] = value;
            else
                styleRange();   // text right in the body: the style applies to what is typed next
        } else {
            styleRange();
        }
        report();
    }

    function newCell(model) {
        var cell = document.createElement(model && model.localName === 'th' ? 'th' : 'td');
        cell.appendChild(document.createElement('br'));
        return cell;
    }

    // Changes of the table around the caret, by the cell the caret is in.
    var TableChanges = {
        AddRow: function (cell, row) {
            var added = document.createElement('tr');
            Array.prototype.forEach.call(row.cells, function (model) {
                var copy = newCell(model);
                if (model.colSpan > 1)
                    copy.colSpan = model.colSpan;
                added.appendChild(copy);
            });
            row.after(added);
        },
        DeleteRow: function (cell, row, table) {
            row.remove();
            if (table.rows.length === 0)
                table.remove();
        },
        InsertColumn: function (cell, row, table) {
            Array.prototype.forEach.call(table.rows, function (each) {
                var at = each.cells[Math.min(cell.cellIndex, each.cells.length - 1)];
                if (at)
                    at.after(newCell(at));
                else
                    each.appendChild(newCell(null));
            });
        },
        DeleteColumn: function (cell, row, table) {
            var column = cell.cellIndex;
            Array.prototype.slice.call(table.rows).forEach(function (each) {
                if (each.cells[column])
                    each.cells[column].remove();
                if (each.cells.length === 0)
                    each.remove();
            });
            if (table.rows.length === 0)
                table.remove();
        },
        // The cell spans one more column: the next cell's place and content become its own.
        IncreaseColspan: function (cell) {
            var next = cell.nextElementSibling;
            if (next) {
                while (next.firstChild)
                    cell.appendChild(next.firstChild);
                next.remove();
            }
            cell.colSpan += 1;
        },
        DecreaseColspan: function (cell) {
            if (cell.colSpan < 2)
                return;
            cell.colSpan -= 1;
            cell.after(newCell(cell));
        }
    };

    // Each syntax: its patterns, in order of precedence, with the style of the text they match.
    var Syntaxes = {
        Pascal: {flags: 'gi', rules: [
            [/\{[^}]*\}|\(\*[\s\S]*?\*\)|\/\/.*/, 'color: #008000; font-style: italic'],
            [/'(?:[^']|'')*'/, 'color: #0000c0'],
            [/\b\d+(?:\.\d+)?\b/, 'color: #800080'],
            [/\b(?:and|array|begin|case|class|const|div|do|downto|else|end|except|finally|for|function|if|in|mod|nil|not|of|or|procedure|program|raise|record|repeat|then|to|try|type|unit|until|uses|var|while|with)\b/,
             'color: #000080; font-weight: bold']
        ]},
        Html: {flags: 'g', rules: [
            [/<!--[\s\S]*?-->/, 'color: #808080; font-style: italic'],
            [/<\/?[A-Za-z][\w:-]*|\/?>/, 'color: #800000'],
            [/[\w:-]+(?==)/, 'color: #c00000'],
            [/"[^"]*"|'[^']*'/, 'color: #0000c0'],
            [/&#?\w+;/, 'color: #800080']
        ]},
        Markdown: {flags: 'gm', rules: [
            [/^#{1,6}[ \t].*$/, 'color: #000080; font-weight: bold'],
            [/`[^`\n]*`/, 'color: #c00000'],
            [/!?\[[^\]\n]*\]\([^)\n]*\)/, 'color: #0000c0; text-decoration: underline'],
            [/\*\*[^*\n]+\*\*|__[^_\n]+__/, 'font-weight: bold'],
            [/\*[^*\n]+\*|_[^_\n]+_/, 'font-style: italic'],
            [/^[ \t]*(?:[-*+]|\d+\.|>)(?=[ \t])/, 'color: #800080; font-weight: bold']
        ]}
    };

    function escaped(text) {
        return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
    }

    function highlighted(text, name) {
        var syntax = Syntaxes[name];
        var pattern = new RegExp(syntax.rules.map(function (rule) { return '(' + rule[0].source + ')'; }).join('|'),
                                 syntax.flags);
        var html = '';
        var done = 0;
        var match;
        while ((match = pattern.exec(text)) !== null) {
            if (match[0] === '') {
                pattern.lastIndex += 1;
                continue;
            }
            var rule = 1;
            while (match[rule] === undefined)
                rule += 1;
            html += escaped(text.slice(done, match.index)) + '<span style="' + syntax.rules[rule - 1][1] + '">'
                + escaped(match[0]) + '</span>';
            done = match.index + match[0].length;
        }
        html += escaped(text.slice(done));
        return '<pre data-syntax="' + name.toLowerCase() + '" style="font-family: monospace; background-color: #f6f8fb">'
            + html + '</pre>';
    }

    function command(name, value, withCss) {
        document.execCommand('styleWithCSS', false, withCss);
        document.execCommand(name, false, value);
    }

    document.addEventListener('selectionchange', report);
    document.addEventListener('input', function () {
        ensureParagraph();
        report();
    });

    window.fondaliaEditor = {
        setHTML: function (html) {
            body().innerHTML = html;
            report();
        },
        html: function () {
            return body().innerHTML;
        },
        setEditable: function (editable) {
            body().contentEditable = editable ? 'true' : 'false';
        },
        setStyles: function (css) {
            document.getElementById('editor-styles').textContent = css;
        },
        exec: function (name) {
            ensureCaret();
            document.execCommand(name, false, null);
            report();
        },
        heading: function () {
            ensureCaret();
            document.execCommand('formatBlock', false, 'h1');
            report();
        },
        table: function (change) {
            var element = caretElement();
            var cell = element ? element.closest('td, th') : null;
            if (!cell || !inBody(cell))
                return;
            var row = cell.parentElement;
            TableChanges[change](cell, row, row.closest('table'));
            report();
        },
        highlight: function (syntax) {
            ensureCaret();
            var selection = document.getSelection();
            var block = enclosingElements(caretElement())[0];
            var code = document.createElement('div');
            if (selection.isCollapsed) {
                if (!block)
                    return;
                code.innerHTML = highlighted(block.innerText, syntax);
                block.replaceWith(code.firstChild);
                report();
                return;
            }
            code.innerHTML = highlighted(selection.toString(), syntax);
            var range = selection.getRangeAt(0);
            range.deleteContents();
            if (!block) {
                range.insertNode(code.firstChild);
                report();
                return;
            }
            // The block is split where the selection was, and the code goes between its two parts.
            var tail = document.createRange();
            tail.setStart(range.startContainer, range.startOffset);
            tail.setEnd(block, block.childNodes.length);
            var after = block.cloneNode(false);
            after.appendChild(tail.extractContents());
            block.after(code.firstChild);
            block.nextSibling.after(after);
            [block, after].forEach(function (part) {
                if (part.textContent === '' && !part.querySelector('img'))
                    part.remove();
            });
            report();
        },
        fontName: function (name) {
            applyStyle('fontFamily', name, function () { command('fontName', name, true); });
        },
        fontSize: function (pixels) {
            applyStyle('fontSize', pixels + 'px', function () {
                // The largest legacy size marks the text; the marks become spans of the size in pixels.
                command('fontSize', '7', false);
                var spans = [];
                body().querySelectorAll('font[size="7"]').forEach(function (font) {
                    var span = document.createElement('span');
                    span.style.fontSize = pixels + 'px';
                    if (font.getAttribute('face'))
                        span.style.fontFamily = font.getAttribute('face');
                    if (font.getAttribute('color'))
                        span.style.color = font.getAttribute('color');
                    while (font.firstChild)
                        span.appendChild(font.firstChild);
                    font.parentNode.replaceChild(span, font);
                    spans.push(span);
                });
                selectNodes(spans[0], spans[spans.length - 1]);
            });
        },
        color: function (colour) {
            applyStyle('color', colour, function () { command('foreColor', colour, true); });
        },
        background: function (colour) {
            applyStyle('backgroundColor', colour, function () { command('hiliteColor', colour, true); });
        },
        insertText: function (text) {
            ensureCaret();
            document.execCommand('insertText', false, text);
        },
        insertImage: function (source, align, width, height) {
            ensureCaret();
            // Inserted plain, so that it stays inside the paragraph; alignment and size are set afterwards.
            var image = document.createElement('img');
            image.setAttribute('src', source);
            image.setAttribute('data-inserting', '');
            document.execCommand('insertHTML', false, image.outerHTML);
            image = body().querySelector('img[data-inserting]');
            if (!image)
                return;
            image.removeAttribute('data-inserting');
            if (align)
                image.setAttribute('align', align);
            if (width > 0)
                image.setAttribute('width', String(width));
            if (height > 0)
                image.setAttribute('height', String(height));
        },
        backgroundImage: function (index, address) {
            var element = enclosingElements(caretElement())[index];
            if (element)
                element.style.backgroundImage = "url('" + address + "')";
        },
        insertLink: function (address) {
            ensureCaret();
            if (document.getSelection().isCollapsed) {
                var link = document.createElement('a');
                link.setAttribute('href', address);
                link.textContent = address;
                document.execCommand('insertHTML', false, link.outerHTML);
            } else {
                document.execCommand('createLink', false, address);
            }
        },
        selectWord: function () {
            ensureCaret();
            var selection = document.getSelection();
            selection.collapseToStart();
            selection.modify('move', 'backward', 'word');
            selection.modify('extend', 'forward', 'word');
        }
    };

    new QWebChannel(qt.webChannelTransport, function (channel) {
        host = channel.objects.host;
        document.execCommand('defaultParagraphSeparator', false, 'p');
        report();
    });
})();
