    }).call(window);
    return window.CodeMirror;
  },
});
